#include "bridle/harness/run/process_plan.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace bridle {
namespace {

constexpr std::size_t kProcessors = 4;
constexpr auto kNone = std::nullopt;

/// Where the cases run: the harness's workers, or threads of this process
/// (HARNESS_ISOLATE=0, --force-run-in-process, a main that started threads
/// before RUN_ALL_TESTS()), or a front end's own processes (`bridle run`).
constexpr bool kWorkers = true;
constexpr bool kElsewhere = false;

constexpr auto kBridle = ProcessSharing::side_by_side;
/// An adopted GoogleTest suite, built or told to share a process
/// (BRIDLE_GTEST_SHARED_PROCESS, HARNESS_SHARED_PROCESS=1).
constexpr auto kAllShare = ProcessSharing::serial_all_may_share;
/// One whose user names the suites that may (BRIDLE_GTEST_SHARED_SUITES).
constexpr auto kSomeShare = ProcessSharing::serial_some_may_share;
/// One as GoogleTest runs it.
constexpr auto kSerial = ProcessSharing::serial;

// Each row: what the user asked (--test-threads or HARNESS_TEST_THREADS,
// HARNESS_WORKER_PROCESSES), where the cases run and how they share a
// process, on 4 processors; and the cases at once in all, the worker
// processes, and the cases at once in each. How many cases are selected,
// and whether some run alone or exclusive, is not an input: one selected
// case plans as a thousand do (the pool starts a worker only once the run
// is worth it), and the start rules hold such cases back as they run. Nor is
// a build whose checker forbids forks: its workers start afresh, as many.
struct Row {
  std::string name;
  std::optional<std::size_t> test_threads;
  std::optional<std::size_t> worker_processes;
  bool in_workers;
  ProcessSharing sharing;
  ProcessPlan plan;
};

TEST(ProcessPlan, WhatTheUserAsksHoldsAndTheSourceDecidesTheRest) {
  const std::vector<Row> rows = {
      // Bridle's own cases: one worker, a thread per processor.
      {"bridle: nothing asked", kNone, kNone, kWorkers, kBridle, {4, 1, 4}},
      {"bridle: threads asked", 2, kNone, kWorkers, kBridle, {2, 1, 2}},
      {"bridle: one thread", 1, kNone, kWorkers, kBridle, {1, 1, 1}},
      {"bridle: more threads than processors", 9, kNone, kWorkers, kBridle, {9, 1, 9}},
      {"bridle: processes asked share the threads", kNone, 3, kWorkers, kBridle, {4, 3, 2}},
      {"bridle: no more processes than threads", kNone, 8, kWorkers, kBridle, {4, 4, 1}},
      {"bridle: both asked, rounded up", 5, 2, kWorkers, kBridle, {5, 2, 3}},
      {"bridle: one process asked", 3, 1, kWorkers, kBridle, {3, 1, 3}},
      {"bridle: in this process", kNone, kNone, kElsewhere, kBridle, {4, 0, 4}},
      {"bridle: in this process, processes unused", 2, 3, kElsewhere, kBridle, {2, 0, 2}},
      // `bridle run`: its batch processes take the run's threads.
      {"front end's own processes", kNone, kNone, kElsewhere, kBridle, {4, 0, 4}},
      {"front end's own processes, threads asked", 3, kNone, kElsewhere, kBridle, {3, 0, 3}},
      // GoogleTest as it runs: a process per processor, one case in each.
      {"serial: nothing asked", kNone, kNone, kWorkers, kSerial, {4, 4, 1}},
      {"serial: processes asked", kNone, 2, kWorkers, kSerial, {2, 2, 1}},
      {"serial: more processes than processors", kNone, 6, kWorkers, kSerial, {6, 6, 1}},
      {"serial: threads asked", 8, kNone, kWorkers, kSerial, {8, 4, 2}},
      {"serial: fewer threads than processors", 2, kNone, kWorkers, kSerial, {2, 2, 1}},
      {"serial: both asked", 3, 2, kWorkers, kSerial, {3, 2, 2}},
      {"serial: in this process", kNone, kNone, kElsewhere, kSerial, {4, 0, 4}},
      {"serial: in this process, processes asked", kNone, 2, kElsewhere, kSerial, {2, 0, 2}},
      // Some suites share: a thread per processor in each process.
      {"some share: nothing asked", kNone, kNone, kWorkers, kSomeShare, {16, 4, 4}},
      {"some share: processes asked", kNone, 2, kWorkers, kSomeShare, {8, 2, 4}},
      {"some share: threads asked", 6, kNone, kWorkers, kSomeShare, {6, 4, 2}},
      {"some share: in this process", kNone, kNone, kElsewhere, kSomeShare, {16, 0, 16}},
      // Every suite shares: as Bridle's own cases.
      {"all share: nothing asked", kNone, kNone, kWorkers, kAllShare, {4, 1, 4}},
      {"all share: processes asked", kNone, 3, kWorkers, kAllShare, {4, 3, 2}},
      {"all share: threads asked", 2, kNone, kWorkers, kAllShare, {2, 1, 2}},
  };
  for (const Row& row : rows) {
    const ProcessPlanInput input{row.test_threads, row.worker_processes, kProcessors,
                                 row.in_workers, row.sharing};
    const ProcessPlan plan = plan_processes(input);
    EXPECT_EQ(plan.case_threads, row.plan.case_threads) << row.name;
    EXPECT_EQ(plan.processes, row.plan.processes) << row.name;
    EXPECT_EQ(plan.threads_per_process, row.plan.threads_per_process) << row.name;
  }
}

TEST(ProcessPlan, OneProcessorGivesOneOfEach) {
  for (ProcessSharing sharing : {kBridle, kAllShare, kSomeShare, kSerial}) {
    const ProcessPlan plan = plan_processes({kNone, kNone, 1, kWorkers, sharing});
    EXPECT_EQ(plan, (ProcessPlan{1, 1, 1})) << static_cast<int>(sharing);
  }
}

TEST(ProcessPlan, AWorkersShareOfTheThreadsIsRoundedUpAndNeverNone) {
  struct Share {
    std::size_t case_threads, processes, each;
  };
  const Share shares[] = {{4, 1, 4}, {4, 3, 2}, {5, 2, 3}, {1, 4, 1},
                          {0, 2, 1}, {3, 0, 3}, {0, 0, 1}};
  for (const Share& share : shares) {
    EXPECT_EQ(threads_per_process(share.case_threads, share.processes), share.each)
        << share.case_threads << " over " << share.processes;
  }
}

}  // namespace
}  // namespace bridle
