#pragma once

#include <expected>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace bridle::adoption {

/// Whose flags the program's InitGoogleTest reads: GoogleTest's alone, or
/// gMock's too (InitGoogleMock).
enum class FlagReaders { googletest, googletest_and_mock };

/// An adopted program's command line, each argument in one of three lists, in order.
struct SplitCommandLine {
  /// What GoogleTest 1.12.1's InitGoogleTest (and gMock's InitGoogleMock)
  /// takes out of `argv`: `--gtest_NAME`/`--gmock_NAME` flags it knows,
  /// spelled and valued as it reads them.
  std::vector<std::string> googletest_flags;
  /// `--bridle_…`: Bridle's own options, spelled as GoogleTest spells its.
  std::vector<std::string> bridle_options;
  /// The program first, then what its `main` finds in `argv` afterwards.
  std::vector<std::string> program_arguments;
  /// GoogleTest prints its help for one of the program's arguments
  /// (`--help`, or a `--gtest_`/`-gtest_`/`/gtest_` argument it does not
  /// take), and then runs no test.
  bool googletest_help = false;
};

/// Who reads an argument after the program's path.
enum class ArgumentOwner { googletest, bridle, program };

/// Whose an argument is, by GoogleTest's rules and Bridle's prefix.
ArgumentOwner owner_of(std::string_view argument, FlagReaders readers);

/// Splits a command line (the program first) by GoogleTest's rules and
/// Bridle's prefix. Pure: reads no flag and prints nothing.
SplitCommandLine split_command_line(std::span<const std::string> line, FlagReaders readers);

/// Whether GoogleTest's InitGoogleTest, reading a file that
/// `--gtest_flagfile` names, meets a line it does not take, and so prints
/// its help and runs no test. It splits the text at each newline and reads
/// every line that is not empty as a whole argument: one of its own flags,
/// never `--gtest_flagfile` again nor one of gMock's.
bool flag_file_asks_help(std::string_view contents);

/// The files that the `--gtest_flagfile` flags among GoogleTest's name, in
/// order: GoogleTest reads each as it meets it.
std::vector<std::string> flag_files(std::span<const std::string> googletest_flags);

/// The command line with the relative path of each `--gtest_flagfile` that
/// GoogleTest takes made one from `folder`: what a worker started afresh,
/// in a working directory of its own, is given to read the same files.
std::vector<std::string> with_flag_files_from(std::span<const std::string> line,
                                              const std::filesystem::path& folder,
                                              FlagReaders readers);

/// Whether an argument is one of Bridle's options in an adopted program.
bool is_bridle_option(std::string_view argument);

/// Bridle's options as the harness's own command line spells them
/// (`--bridle_format=junit` is `--format=junit`), or the error text of the
/// first that is unknown or lacks its value. `--bridle_help` is none of
/// them: ask `asks_bridle_help` first.
std::expected<std::vector<std::string>, std::string> harness_spelling(
    std::span<const std::string> bridle_options);

/// Whether Bridle's options ask for one of Bridle's report formats
/// (`--bridle_format=…`, `--bridle_quiet`): else an adopted run reports in
/// GoogleTest's console.
bool asks_bridle_format(std::span<const std::string> bridle_options);

/// Whether `--bridle_help` is among Bridle's options.
bool asks_bridle_help(std::span<const std::string> bridle_options);

/// What `--bridle_help` prints: each of Bridle's options in an adopted
/// program, with what it does.
std::string bridle_options_help();

}  // namespace bridle::adoption
