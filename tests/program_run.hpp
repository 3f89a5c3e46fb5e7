#pragma once

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

namespace end_to_end {

/// What a program run left: exit status and both output streams, with the
/// parts that change from run to run (times, thread ids) made constant.
struct ProgramRun {
  int exit_code = -1;
  std::string out;
  std::string err;
};

using Environment = std::vector<std::pair<std::string, std::string>>;

ProgramRun run_program(const std::string& program, std::vector<std::string> arguments,
                       Environment environment = {});

/// The same with the unstable options (`-Z unstable-options` first, on a
/// development build), for the JSON and JUnit formats and the shuffle seed.
ProgramRun unstable_run(const std::string& program, std::vector<std::string> arguments,
                        Environment environment = {});

/// The same without making anything constant, for outputs too big for that.
ProgramRun run_program_as_is(const std::string& program, std::vector<std::string> arguments,
                             Environment environment = {});

/// The same with standard output sent to a file (such as /dev/full) by a shell.
ProgramRun run_with_stdout_to(const std::string& program, const std::string& arguments,
                              const std::string& target);

/// The whole content of a file, as its bytes; empty when it cannot be read.
std::string file_text(const std::filesystem::path& path);

/// "finished in 1.23s" becomes "finished in T", "(12345) panicked" becomes
/// "(TID) panicked", and execution times "<0.012s>" become "<T>".
std::string normalised(std::string text);

}  // namespace end_to_end
