#include "runner/batch_stretches.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using bridle::ListedCase;
using bridle::runner::BatchLimits;
using bridle::runner::BatchRange;
using std::chrono::milliseconds;
using Deadlines = std::vector<std::optional<milliseconds>>;

/// Six cases; `runs` marks with `x` those that run.
std::vector<ListedCase> listing(std::string_view runs) {
  std::vector<ListedCase> cases;
  for (const char mark : runs) {
    ListedCase listed;
    listed.name = "S." + std::to_string(cases.size());
    listed.runs = mark == 'x';
    cases.push_back(listed);
  }
  return cases;
}

// A batch runs only cases that run, and only cases of one deadline: a case
// that does not run (one no CTest test registers, one GoogleTest disables)
// or a case of another TIMEOUT splits it.
TEST(BatchStretches, SplitWhereACaseDoesNotRunOrItsDeadlineChanges) {
  const auto second = milliseconds(1000);
  const auto half = milliseconds(500);
  struct Row {
    std::string_view runs;
    Deadlines deadlines;
    BatchRange range;
    std::string stretches;
  };
  const Row rows[] = {
      {"xxxxxx", {}, {0, 6}, "[0+6]"},
      {"x.xx.x", {}, {0, 6}, "[0+1][2+2][5+1]"},
      {"x.xx.x", {}, {1, 4}, "[2+2]"},
      {"......", {}, {0, 6}, ""},
      {"xxxxxx", {second, second, half, half, {}, {}}, {0, 6}, "[0+2][2+2][4+2]"},
      {"xx.xxx", {second, second, half, second, second, second}, {0, 6}, "[0+2][3+3]"},
      {"xxxxxx", {second, second, second, second, second, second}, {2, 3}, "[2+3]"},
  };
  for (const Row& row : rows) {
    const auto cases = listing(row.runs);
    std::string stretches;
    for (const auto range : bridle::runner::stretches_to_run(cases, row.deadlines, row.range))
      stretches += "[" + std::to_string(range.first) + "+" + std::to_string(range.count) + "]";
    EXPECT_EQ(stretches, row.stretches) << "row " << (&row - rows);
  }
}

// A case's own deadline counts where it is shorter than the run's, and its
// ending then names it.
TEST(BatchStretches, TakeTheShorterDeadlineWithItsName) {
  using std::chrono::nanoseconds;
  struct Row {
    std::optional<nanoseconds> run;
    std::optional<milliseconds> own;
    std::optional<nanoseconds> limit;
    std::string_view name;
  };
  const Row rows[] = {
      {std::nullopt, std::nullopt, std::nullopt, "HARNESS_CASE_TIMEOUT"},
      {std::nullopt, milliseconds(1000), milliseconds(1000), "TIMEOUT"},
      {std::chrono::seconds(5), milliseconds(1000), milliseconds(1000), "TIMEOUT"},
      {milliseconds(500), milliseconds(1000), milliseconds(500), "HARNESS_CASE_TIMEOUT"},
      {milliseconds(1000), milliseconds(1000), milliseconds(1000), "HARNESS_CASE_TIMEOUT"},
      {milliseconds(500), std::nullopt, milliseconds(500), "HARNESS_CASE_TIMEOUT"},
  };
  for (const Row& row : rows) {
    const BatchLimits limits =
        bridle::runner::limits_with_deadline({.case_timeout = row.run}, row.own);
    EXPECT_EQ(limits.case_timeout, row.limit) << "row " << (&row - rows);
    EXPECT_EQ(limits.timeout_name, row.name) << "row " << (&row - rows);
  }
}

}  // namespace
