#include "bridle/harness/supervised/start_rule.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace bridle {
namespace {

// Each row: the waiting cases in order (`s`: may run beside others, `A`:
// alone; each with the threads its command allows), how many run, and how
// many of the waiting start.
struct Scenario {
  std::string name;
  std::vector<WaitingCase> waiting;
  std::size_t running;
  std::size_t starting;
};

constexpr WaitingCase s(std::size_t threads) { return {threads, false}; }
constexpr WaitingCase A{1, true};

TEST(StartRule, CasesBesideOthersFillTheThreadsAndCasesAloneWaitForAnEmptyProcess) {
  const std::vector<Scenario> scenarios = {
      {"nothing waits", {}, 0, 0},
      {"threads fill up", {s(2), s(2), s(2)}, 0, 2},
      {"running cases take places", {s(3), s(3)}, 2, 1},
      {"no place left", {s(2)}, 2, 0},
      {"each command says how many", {s(4), s(1)}, 0, 1},
      {"alone in an empty process", {A, s(4)}, 0, 1},
      {"alone waits for the running", {A}, 1, 0},
      {"alone holds up those behind it", {s(4), A, s(4)}, 0, 1},
      {"one alone after another", {A, A}, 0, 1},
      {"serial suites: one at a time", {A, A, A}, 0, 1},
  };
  for (const Scenario& scenario : scenarios) {
    EXPECT_EQ(cases_to_start(scenario.waiting, scenario.running), scenario.starting)
        << scenario.name;
  }
}

TEST(StartRule, OnlyAFailureThatEndsAFailFastRunStopsTheStarts) {
  struct Row {
    bool failed, fail_fast, may_retry, starts_nothing;
  };
  const Row rows[] = {
      {true, true, false, true}, {true, false, false, false},  {false, true, false, false},
      {true, true, true, false}, {false, false, false, false},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(starts_nothing_after(row.failed, row.fail_fast, row.may_retry), row.starts_nothing)
        << row.failed << row.fail_fast << row.may_retry;
  }
}

}  // namespace
}  // namespace bridle
