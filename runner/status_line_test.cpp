#include "runner/status_line.hpp"

#include <gtest/gtest.h>

#include <vector>

namespace {

using bridle::runner::RunningCase;
using bridle::runner::RunProgress;
using bridle::runner::status_line;
using std::chrono::seconds;

const auto kStart = std::chrono::steady_clock::time_point{} + std::chrono::hours(1);

TEST(StatusLine, TellsCountsElapsedTimeAndTheLongestRunningCasesThatFit) {
  struct Row {
    std::size_t done, total, failed;
    seconds elapsed;
    /// Each running case with how long it has run.
    std::vector<std::pair<std::string_view, seconds>> running;
    std::size_t columns;
    std::string_view expected;
  };
  const std::vector<Row> rows = {
      {0, 9, 0, seconds(0), {}, 80, "[0/9] 0 failed, 0s"},
      {3, 9, 1, seconds(75), {}, 80, "[3/9] 1 failed, 1m15s"},
      {3, 9, 1, seconds(3725), {}, 80, "[3/9] 1 failed, 1h02m"},
      // Longest-running first, whatever order they come in.
      {4,
       9,
       0,
       seconds(12),
       {{"quick", seconds(1)}, {"Slow.Case", seconds(11)}},
       80,
       "[4/9] 0 failed, 12s; running: Slow.Case 11s, quick 1s"},
      // One column less than the terminal's: those that do not fit are counted.
      {4,
       9,
       0,
       seconds(12),
       {{"aaaa", seconds(3)}, {"bbbb", seconds(2)}, {"cccc", seconds(1)}},
       54,
       "[4/9] 0 failed, 12s; running: aaaa 3s, 2 more"},
      {4,
       9,
       0,
       seconds(12),
       {{"aaaa", seconds(3)}, {"bbbb", seconds(2)}, {"cccc", seconds(1)}},
       55,
       "[4/9] 0 failed, 12s; running: aaaa 3s, bbbb 2s, 1 more"},
      // A name too long is cut at a character, not inside one.
      {1,
       2,
       0,
       seconds(5),
       {{"ünïcödé name that goes on", seconds(4)}},
       40,
       "[1/2] 0 failed, 5s; running: ünïc... 4s"},
      // Too narrow for a name: the running cases are counted, or not told.
      {1, 2, 0, seconds(5), {{"a name", seconds(4)}}, 30, "[1/2] 0 failed, 5s; 1 running"},
      {1, 2, 0, seconds(5), {{"a name", seconds(4)}}, 29, "[1/2] 0 failed, 5s"},
      // A terminal narrower than the counts gets what fits of them.
      {1, 2, 0, seconds(5), {{"a name", seconds(4)}}, 8, "[1/2] 0"},
      // A terminal that does not tell its width counts as 80 columns.
      {1,
       2,
       0,
       seconds(5),
       {{std::string_view("a name of seventy characters, which is more than the line's room.."),
         seconds(4)}},
       0,
       "[1/2] 0 failed, 5s; running: a name of seventy characters, which is more ... 4s"},
  };
  for (const auto& row : rows) {
    std::vector<RunningCase> running;
    for (const auto& [name, ran] : row.running)
      running.push_back({name, kStart + row.elapsed - ran});
    const RunProgress progress{row.done, row.total, row.failed, kStart, kStart + row.elapsed,
                               running};
    EXPECT_EQ(status_line(progress, row.columns), row.expected) << row.expected;
    if (row.columns > 0) {
      EXPECT_LT(bridle::runner::text_columns(status_line(progress, row.columns)), row.columns);
    }
  }
}

}  // namespace
