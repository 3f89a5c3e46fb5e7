#pragma once

#include <memory>
#include <string>

#include "bridle/harness/adoption/gtest_cases.hpp"
#include "bridle/harness/adoption/gtest_console_text.hpp"
#include "bridle/harness/formats/report_format.hpp"
#include "bridle/harness/formats/report_output.hpp"
#include "bridle/harness/run/run_loop.hpp"
#include "bridle/harness/run/selection.hpp"

namespace bridle::adoption {

/// What GoogleTest's flags ask of its console.
struct ConsoleChoices {
  ConsoleStyle style;
  /// --gtest_filter, which the first line notes where it is not `*`.
  std::string filter = "*";
  /// GTEST_TOTAL_SHARDS and GTEST_SHARD_INDEX, noted where they make a shard.
  std::optional<std::string> shard_total;
  std::optional<std::string> shard_index;
  /// --gtest_also_run_disabled_tests: no warning of disabled tests.
  bool disabled_run = false;
  /// --gtest_fail_fast: the tests a failure left unstarted are told as
  /// skipped, as GoogleTest skips them.
  bool fail_fast = false;
};

/// GoogleTest's console for an adopted run: the counts first, a block per
/// case written whole as it ends (its `[ RUN ]` line, everything it
/// printed with its failures, its end line), so that blocks never mix, the
/// suites' lines around their cases and the closing summary. A start and
/// the result of the case before it may reach the supervisor in either
/// order, even from one worker: only where the cases' output is not
/// captured but goes out as it comes (`live_output`, one case at a time)
/// does the `[ RUN ]` line come as the case starts, before what it prints.
/// Where the list runs `rounds` times (--gtest_repeat), each round is told
/// as GoogleTest tells an iteration, with a summary of its own.
std::unique_ptr<ReportFormat> make_googletest_console(ReportOutput& output,
                                                      const AdoptedTable& table,
                                                      const PreparedRun& selected, bool live_output,
                                                      std::uint64_t rounds, ConsoleChoices choices);

/// GoogleTest's console as the run loop makes it, drawn as GoogleTest's
/// flags (--gtest_brief, --gtest_print_time, --gtest_color, where Bridle's
/// --bridle_color does not say) and the terminal ask.
ConsoleFormatMaker googletest_console(const AdoptedTable& table);

}  // namespace bridle::adoption
