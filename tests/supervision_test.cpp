// What a supervised run does when a case forks, is killed from outside,
// starts programs or ends a run in one process; and what it says when the
// environment it runs in is wrong.
#include <gtest/gtest.h>

#include <filesystem>
#include <random>
#include <regex>

#include "tests/program_run.hpp"

namespace {

using end_to_end::run_program;

const std::string kSuite = MISBEHAVING_SUITE_PATH;

#ifdef UNDER_SANITIZER
constexpr bool kUnderSanitizer = true;
#else
constexpr bool kUnderSanitizer = false;
#endif

std::size_t count_of(const std::string& text, const std::string& part) {
  std::size_t count = 0;
  for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++count;
  return count;
}

std::filesystem::path fresh_path(const std::string& stem) {
  std::random_device random;
  return std::filesystem::temp_directory_path() /
         (stem + "-" + std::to_string(random()) + std::to_string(random()));
}

// A kill from outside costs only the cases that were running: those handed
// to the worker ahead of their start run in the next one, unseen. When the
// death does not recur alone, the ones that ran say so.
TEST(Supervision, AKillFromOutsideCostsOnlyTheCasesRunning) {
  const auto mark = fresh_path("killed-once");
  std::vector<std::string> arguments = {"--test-threads", "2", "--exact",
                                        "early_killed_from_outside_once"};
  for (const char* good : {"good_1", "good_2", "good_3", "good_4", "good_5", "good_6"}) {
    arguments.push_back(good);
  }
  auto run = run_program(kSuite, arguments, {{"MISBEHAVING_ONCE_FILE", mark.string()}});
  std::filesystem::remove(mark);
  EXPECT_EQ(run.exit_code, 101) << run.out << run.err;
  // good_1 ran beside it; the other five had only been handed over.
  EXPECT_EQ(count_of(run.out, "test early_killed_from_outside_once ... FAILED\n"), 1u) << run.out;
  EXPECT_EQ(count_of(run.out, "test good_1 ... FAILED\n"), 1u) << run.out;
  EXPECT_EQ(count_of(run.out, " ... ok\n"), 5u) << run.out;
  EXPECT_EQ(count_of(run.out,
                     "note: the process was killed by signal 9 (SIGKILL) while this case ran "
                     "beside other cases; run again alone it passed, so which of them ended the "
                     "process is not known\n"),
            2u)
      << run.out;
}

// A case that closes the worker's descriptors and hangs is killed at its
// deadline. Beside other cases, whose results can then no longer be sent,
// the worker may end first (status 101): the case is failed either way.
TEST(Supervision, ACaseThatClosesTheWorkersDescriptorsCannotStallTheRun) {
  for (const char* threads : {"1", "4"}) {
    SCOPED_TRACE(threads);
    auto run = run_program(kSuite,
                           {"--test-threads", threads, "--exact",
                            "bad_closes_descriptors_and_hangs", "good_1", "good_2", "good_3"},
                           {{"HARNESS_CASE_TIMEOUT", "0.5"}});
    EXPECT_EQ(run.exit_code, 101) << run.out << run.err;
    EXPECT_EQ(count_of(run.out, " ... ok\n"), 3u) << run.out;
    // A sanitizer keeps descriptors of its own, and reports their closing.
    if (std::string(threads) == "1" && !kUnderSanitizer) {
      EXPECT_EQ(count_of(run.out,
                         "test bad_closes_descriptors_and_hangs ... FAILED (time limit "
                         "exceeded)\n"),
                1u)
          << run.out;
    } else {
      EXPECT_EQ(count_of(run.out, "test bad_closes_descriptors_and_hangs ... FAILED"), 1u)
          << run.out;
    }
  }
}

// A case that ends its worker before its start record has left is timed
// from its start, not from the machine's.
TEST(Supervision, ACaseThatEndsTheWorkerAtOnceIsTimedFromItsStart) {
  auto run = end_to_end::run_program_as_is(
      kSuite, {"-Z", "unstable-options", "--report-time", "--exact", "bad_underscore_exit_0"},
      {{"HARNESS_DEV_BUILD", "1"}});
  std::smatch time;
  ASSERT_TRUE(std::regex_search(
      run.out, time, std::regex("test bad_underscore_exit_0 \\.\\.\\. FAILED <([0-9]+)\\.")))
      << run.out;
  EXPECT_LT(std::stoi(time[1]), 30) << run.out;
}

// A child forked by a case is not the worker: its exit does not speak for
// the worker when another case crashes it, and a check failing in it ends
// it with a failing status.
TEST(Supervision, ForkedChildrenNeverSpeakForTheWorker) {
  auto run = run_program(kSuite, {"--test-threads", "2", "--exact", "quiet_death_test_by_hand",
                                  "bad_crash_after_a_moment", "quiet_check_fails_in_a_child"});
  EXPECT_EQ(run.exit_code, 101) << run.out << run.err;
  EXPECT_EQ(count_of(run.out, "test quiet_death_test_by_hand ... ok\n"), 1u) << run.out;
  EXPECT_EQ(count_of(run.out, "test quiet_check_fails_in_a_child ... ok\n"), 1u) << run.out;
  EXPECT_EQ(count_of(run.out, "test bad_crash_after_a_moment ... FAILED\n"), 1u) << run.out;
#ifndef UNDER_SANITIZER
  EXPECT_NE(run.out.find("note: the process was killed by signal 11 (SIGSEGV) while this case ran"),
            std::string::npos)
      << run.out;
#endif
  EXPECT_EQ(count_of(run.out, "exit status 3"), 0u) << run.out;
}

// Programs a case starts, and the case's own handlers, see the signals as a
// plain program would, in a worker and in one process alike.
TEST(Supervision, CasesAndTheirProgramsGetPlainSignalState) {
  for (const char* isolate : {"1", "0"}) {
    SCOPED_TRACE(isolate);
    auto run = run_program(kSuite,
                           {"--test-threads", "1", "--exact", "quiet_children_get_plain_signals",
                            "quiet_own_sigterm_handler_runs", "quiet_check_fails_in_a_child"},
                           {{"HARNESS_ISOLATE", isolate}});
    EXPECT_EQ(run.exit_code, 0) << run.out << run.err;
  }
}

// In one process nothing outside can report a case that ends the process:
// the process says which case did, and fails.
TEST(Supervision, ACaseEndingARunInOneProcessIsNamedAndFails) {
  const std::pair<std::vector<std::string>, std::string> runs[] = {
      {{"--test-threads", "1", "--exact", "bad_exit_0"},
       "error: the case bad_exit_0 ended the process with exit status 0 before the run was over\n"},
      {{"-Z", "unstable-options", "--force-run-in-process", "--test-threads", "1", "--exact",
        "bad_exit_3"},
       "error: the case bad_exit_3 ended the process with exit status 3 before the run was over\n"},
  };
  for (const auto& [arguments, error] : runs) {
    SCOPED_TRACE(arguments.back());
    auto run =
        run_program(kSuite, arguments, {{"HARNESS_ISOLATE", "0"}, {"HARNESS_DEV_BUILD", "1"}});
    EXPECT_EQ(run.exit_code, 101) << run.out << run.err;
    EXPECT_EQ(run.out, "\nrunning 1 test\ntest " + arguments.back() + " ... ");
    EXPECT_NE(run.err.find(error), std::string::npos) << run.err;
  }
#ifndef UNDER_SANITIZER
  auto crash = run_program(kSuite, {"--exact", "bad_null_write"}, {{"HARNESS_ISOLATE", "0"}});
  EXPECT_NE(crash.err.find("error: the case bad_null_write raised fatal signal 11, which ends the "
                           "process\n"),
            std::string::npos)
      << crash.err;
#endif
}

// A folder for temporary directories that does not exist is said as such
// before any case runs.
TEST(Supervision, AMissingTemporaryFolderIsSaid) {
  for (const char* variable : {"TMPDIR", "TEST_TMPDIR"}) {
    SCOPED_TRACE(variable);
    auto run = run_program(kSuite, {"--exact", "good_1"}, {{variable, "/nonexistent/folder"}});
    EXPECT_EQ(run.exit_code, 101);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, "error: " + std::string(variable) +
                           " names `/nonexistent/folder`, where no temporary file can be "
                           "made: mkstemp: No such file or directory\n");
  }
}

// A JUnit file that cannot be written is said at the end; the console
// report is whole.
TEST(Supervision, AJunitFileThatCannotBeWrittenLeavesTheConsoleReportWhole) {
  auto run = run_program(kSuite, {"--test-threads", "1", "--exact", "good_1", "good_2"},
                         {{"XML_OUTPUT_FILE", "/dev/full"}});
  EXPECT_EQ(run.exit_code, 101);
  EXPECT_TRUE(run.out.starts_with(
      "\nrunning 2 tests\ntest good_1 ... ok\ntest good_2 ... ok\n\ntest result: ok. 2 passed;"))
      << run.out;
  EXPECT_TRUE(run.out.ends_with(" filtered out; finished in T\n\n")) << run.out;
  EXPECT_EQ(run.err,
            "error: the JUnit report for XML_OUTPUT_FILE could not be written: write: No space "
            "left on device\n");
}

// A log write that fails ends the run where a run in one process ends it:
// what the report had written up to then is out.
TEST(Supervision, ALogWriteErrorKeepsTheReportWrittenBeforeIt) {
  for (const char* isolate : {"1", "0"}) {
    SCOPED_TRACE(isolate);
    auto run = run_program(
        kSuite, {"--logfile", "/dev/full", "--test-threads", "1", "--exact", "good_1", "good_2"},
        {{"HARNESS_ISOLATE", isolate}});
    EXPECT_EQ(run.exit_code, 101);
    EXPECT_EQ(run.out, "warning: `--logfile` is deprecated\nrunning 2 tests\ntest good_1 ... ");
  }
}

}  // namespace

namespace {

// Several worker processes at once: each case that ends its process still
// costs only itself, and every other case is reported once, whichever
// worker ran it.
TEST(Supervision, SeveralWorkerProcessesEachCostOnlyTheCaseThatEndedThem) {
  const std::vector<std::string> arguments = {
      "--test-threads", "4",      "--exact", "bad_null_write", "bad_exit_0", "bad_abort",
      "good_1",         "good_2", "good_3",  "good_4",         "good_5",     "good_6"};
  auto run = run_program(kSuite, arguments, {{"HARNESS_WORKER_PROCESSES", "2"}});
  EXPECT_EQ(run.exit_code, 101) << run.out << run.err;
  for (const char* bad : {"bad_null_write", "bad_exit_0", "bad_abort"}) {
    EXPECT_EQ(count_of(run.out, "test " + std::string(bad) + " ... FAILED\n"), 1u) << bad << "\n"
                                                                                   << run.out;
  }
  EXPECT_EQ(count_of(run.out, " ... ok\n"), 6u) << run.out;
  EXPECT_NE(run.out.find("test result: FAILED. 6 passed; 3 failed; 0 ignored; 0 measured; "),
            std::string::npos)
      << run.out;
}

TEST(Supervision, AWorkerProcessCountOfZeroIsRefused) {
  auto run = run_program(kSuite, {"good_1"}, {{"HARNESS_WORKER_PROCESSES", "0"}});
  EXPECT_EQ(run.exit_code, 101);
  EXPECT_EQ(run.err,
            "error: HARNESS_WORKER_PROCESSES is `0`, should be a number of processes above 0\n");
}

// A worker is the program as its main left it: a helper thread main started
// before the harness took over serves the cases in every worker too.
TEST(Supervision, EveryWorkerHasTheThreadsMainStarted) {
  auto run = run_program(THREADED_MAIN_SUITE_PATH, {}, {{"HARNESS_WORKER_PROCESSES", "2"}});
  EXPECT_EQ(run.exit_code, 0) << run.out << run.err;
  EXPECT_EQ(count_of(run.out, " ... ok\n"), 2u) << run.out;
}

}  // namespace
