#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace bridle::adoption {

// The lines of GoogleTest 1.12.1's console (its pretty and brief printers),
// word for word, from what the run found: each a pure function of its
// parts, so that the adopted console says what GoogleTest's says.

/// How GoogleTest's console is drawn.
struct ConsoleStyle {
  /// Tags in colour, as GoogleTest paints them (ANSI sequences, which
  /// GoogleTest writes on every system but a Windows console of its own).
  bool colour = false;
  /// `(N ms)` on end lines and suite totals (--gtest_print_time).
  bool print_time = true;
  /// Failures and failed tests' end lines alone (--gtest_brief).
  bool brief = false;
};

/// GoogleTest's colours for its tags.
enum class ConsoleColour { green, red, yellow };

/// `text` painted as GoogleTest's ColoredPrintf paints it, or as it is.
std::string painted(std::string_view text, ConsoleColour colour, bool colour_on);

/// Whether GoogleTest's --gtest_color value turns colour on: `auto` where
/// standard output is a terminal whose TERM GoogleTest knows for colour;
/// yes, true, t (any case) and 1 turn it on, anything else off.
bool googletest_colours(std::string_view flag, bool stdout_is_terminal,
                        std::optional<std::string_view> term);

/// "1 test", "2 tests".
std::string test_count_text(std::size_t count);
/// "1 test suite", "2 test suites".
std::string suite_count_text(std::size_t count);

/// ", where TypeParam = … and GetParam() = …" for a test with parameters;
/// empty for one without.
std::string parameter_comment(std::optional<std::string_view> type_param,
                              std::optional<std::string_view> value_param);

/// How a test ended, as its end line tells it.
enum class TestEnd { passed, skipped, failed };

/// What a case's block is made of.
struct CaseBlock {
  /// `Suite.Name`.
  std::string_view name;
  TestEnd end = TestEnd::passed;
  /// Its parameters' comment, which only a failed test's end line shows.
  std::string_view comment;
  /// Everything it printed, its failures where they happened among it.
  std::string_view printed;
  /// What the harness says of an end GoogleTest never saw (a crash, an
  /// exit), as a failure at the test's place: empty for none.
  std::string_view harness_says;
  std::string_view file;
  int line = -1;
  std::int64_t elapsed_ms = 0;
};

/// `[ RUN      ] Suite.Name` and its line end.
std::string run_line(std::string_view name, const ConsoleStyle& style);

/// `[       OK ] Suite.Name (3 ms)`, `[  SKIPPED ] …`, `[  FAILED  ] …, where …`.
std::string end_line(const CaseBlock& block, const ConsoleStyle& style);

/// A failure as GoogleTest prints one: "file:line: Failure", the message,
/// a line end ("unknown file" without a file, no line number below 0).
std::string failure_text(std::string_view file, int line, std::string_view message);

/// The block GoogleTest prints for a test that --gtest_fail_fast skips
/// after a failure: its `[ RUN ]` line, an empty skip at the test's place
/// and its `[  SKIPPED ]` line; nothing in brief.
std::string skipped_after_failure_block(std::string_view name, std::string_view file, int line,
                                        const ConsoleStyle& style);

/// A case's block after its `[ RUN ]` line: what it printed, what the
/// harness says of its end, its end line. In brief, a passed or skipped
/// test's end line is left out.
std::string block_body(const CaseBlock& block, const ConsoleStyle& style);

/// `[ DISABLED ] Suite.Name`, a disabled test in a suite that runs.
std::string disabled_line(std::string_view name, const ConsoleStyle& style);

/// `[----------] 3 tests from Suite` (`, where TypeParam = …`).
std::string suite_start_line(std::size_t tests, std::string_view suite,
                             std::optional<std::string_view> type_param, const ConsoleStyle& style);
/// `[----------] 3 tests from Suite (12 ms total)` and an empty line;
/// nothing without times.
std::string suite_end_line(std::size_t tests, std::string_view suite, std::int64_t elapsed_ms,
                           const ConsoleStyle& style);

/// What GoogleTest says before the first test.
struct RunStart {
  /// The round's number from 1, told where the tests repeat.
  std::optional<std::uint64_t> repeated_round;
  /// The environments are set up before this round (the first).
  bool sets_up_environments = true;
  /// --gtest_filter, told where it is not `*`.
  std::string filter = "*";
  /// GTEST_TOTAL_SHARDS and GTEST_SHARD_INDEX as the environment has them.
  std::optional<std::string> shard_total;
  std::optional<std::string> shard_index;
  std::optional<std::uint64_t> shuffle_seed;
  std::size_t tests = 0;
  std::size_t suites = 0;
};

/// "Note: This is test shard I of N." where the variables make the run a
/// shard of several as GoogleTest reads them (whole numbers, the index
/// below the total, the total above 1), told with the total as it is
/// given; nothing otherwise.
std::string shard_note(const std::optional<std::string>& total,
                       const std::optional<std::string>& index, const ConsoleStyle& style);

/// The round's line where tests repeat, the notes, `[==========] Running N
/// tests from M test suites.` and, where a test runs, the environments'
/// set-up line; nothing in brief.
std::string run_start_text(const RunStart& start, const ConsoleStyle& style);

/// What GoogleTest says after the last test.
struct RunEnd {
  std::size_t tests = 0;
  std::size_t suites = 0;
  std::size_t passed = 0;
  /// Names, in GoogleTest's order (suites as registered, tests as defined);
  /// a failed test's with its parameters' comment.
  std::vector<std::string> skipped;
  std::vector<std::string> failed;
  /// Disabled tests the filter kept, told unless they ran.
  std::size_t disabled = 0;
  bool disabled_ran = false;
  std::int64_t elapsed_ms = 0;
  /// The environments are torn down after this round (the last).
  bool tears_down_environments = true;
};

/// The environments' tear-down line (where a test ran), the totals, the
/// skipped and failed tests and the disabled tests' warning.
std::string run_end_text(const RunEnd& end, const ConsoleStyle& style);

}  // namespace bridle::adoption
