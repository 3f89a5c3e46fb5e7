// `bridle run` on programs of each framework, as a user runs it.
#include <gtest/gtest.h>

#include <algorithm>
#include <regex>
#include <string>
#include <vector>

#include "bridle/platform/process.hpp"

namespace {

struct BridleRun {
  int status = -1;
  std::string out;
  std::string err;
};

BridleRun bridle_run(std::vector<std::string> arguments) {
  arguments.insert(arguments.begin(), "run");
  auto output = bridle::platform::run_process({.program = BRIDLE_PATH,
                                               .arguments = std::move(arguments),
                                               .environment = {},
                                               .time_limit = std::chrono::seconds(120)});
  EXPECT_TRUE(output.has_value());
  if (!output) return {};
  // The run's time is the one part that changes.
  static const std::regex kTime("finished in [0-9.]+s");
  return {output->exit_code, std::regex_replace(output->standard_output, kTime, "finished in T"),
          output->standard_error};
}

std::vector<std::string> sorted_case_lines(const std::string& out) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  for (std::size_t end; (end = out.find('\n', start)) != std::string::npos; start = end + 1) {
    auto line = out.substr(start, end - start);
    if (line.starts_with("test ") && line.find(" ... ") != std::string::npos) lines.push_back(line);
  }
  std::ranges::sort(lines);
  return lines;
}

// One worker runs the batches one after the other, so the whole output is
// fixed: a line per case, each failure with the framework's own account or
// what ended its process, and the summary.
TEST(BridleRun, ReportsEveryCaseOfADoctestProgram) {
  const auto run = bridle_run({DOCTEST_PROGRAM_PATH, "--test-threads", "1"});
  EXPECT_EQ(run.status, 101);
  EXPECT_EQ(run.err, "");
  EXPECT_EQ(run.out,
            "\nrunning 9 tests\n"
            "test passes ... ok\n"
            "test fails ... FAILED\n"
            "test prints on both streams ... ok\n"
            "test subcases, one failing ... FAILED\n"
            "test a name, with [brackets], a * and ünïcödé ... ok\n"
            "test fails ... ok\n"
            "test in a suite ... ok\n"
            "test aborts ... FAILED\n"
            "test exits with zero ... FAILED\n"
            "\nfailures:\n"
            "\n---- fails ----\n"
            "tests/frameworks/doctest_program.cpp:12: CHECK\n"
            "  1 + 1 == 3\n"
            "  with expansion: 2 == 3\n"
            "\n---- subcases, one failing ----\n"
            "tests/frameworks/doctest_program.cpp:24: CHECK\n"
            "  false\n"
            "  with expansion: false\n"
            "\n---- aborts ----\n"
            "SIGABRT - Abort (abnormal termination) signal\n"
            "\n---- exits with zero ----\n"
            "the case stopped its process: it exited with status 0\n"
            "\nfailures:\n"
            "    fails\n"
            "    subcases, one failing\n"
            "    aborts\n"
            "    exits with zero\n"
            "\ntest result: FAILED. 5 passed; 4 failed; 0 ignored; 0 measured; 0 filtered out; "
            "finished in T\n\n");
}

// Programs of every framework at once, in parallel: each case once, with
// its verdict, the crash and the exit among the failures.
TEST(BridleRun, RunsProgramsOfEveryFrameworkInParallel) {
  const auto run = bridle_run(
      {GTEST_PROGRAM_PATH, DOCTEST_PROGRAM_PATH, CATCH2_PROGRAM_PATH, "--test-threads=4"});
  EXPECT_EQ(run.status, 101);
  const std::vector<std::string> expected = {
      "test catch2_program::a back\\slash, \"quotes\" and *stars* ... ok",
      "test catch2_program::a name, with [brackets], a * and ünïcödé ... ok",
      "test catch2_program::aborts ... FAILED",
      "test catch2_program::exits with zero ... FAILED",
      "test catch2_program::fails ... FAILED",
      "test catch2_program::generated, one failing ... FAILED",
      "test catch2_program::passes ... ok",
      "test catch2_program::prints on both streams ... ok",
      "test catch2_program::sections, one failing ... FAILED",
      "test doctest_program::a name, with [brackets], a * and ünïcödé ... ok",
      "test doctest_program::aborts ... FAILED",
      "test doctest_program::exits with zero ... FAILED",
      "test doctest_program::fails ... FAILED",
      "test doctest_program::fails ... ok",
      "test doctest_program::in a suite ... ok",
      "test doctest_program::passes ... ok",
      "test doctest_program::prints on both streams ... ok",
      "test doctest_program::subcases, one failing ... FAILED",
      "test gtest_program::Hostile.Aborts ... FAILED",
      "test gtest_program::Hostile.ExitsWithZero ... FAILED",
      "test gtest_program::Plain.Fails ... FAILED",
      "test gtest_program::Plain.FailsTwice ... FAILED",
      "test gtest_program::Plain.Passes ... ok",
      "test gtest_program::Plain.PrintsOnBothStreams ... ok",
      "test gtest_program::Plain.Skips ... ignored",
      "test gtest_program::Some/Numbers.IsSmall/0 ... ok",
      "test gtest_program::Some/Numbers.IsSmall/1 ... ok",
      "test gtest_program::Some/Numbers.IsSmall/2 ... FAILED",
      "test gtest_program::Typed/0.HasSize ... ok",
      "test gtest_program::Typed/1.HasSize ... ok",
  };
  EXPECT_EQ(sorted_case_lines(run.out), expected);
  EXPECT_NE(run.out.find("\n---- gtest_program::Hostile.Aborts ----\n"
                         "the case stopped its process: it was ended by a signal\n"),
            std::string::npos);
  EXPECT_NE(run.out.find("test result: FAILED. 15 passed; 14 failed; 1 ignored;"),
            std::string::npos);
}

TEST(BridleRun, EndsWithZeroWhenEveryCasePassed) {
  const auto run = bridle_run({PASSING_PROGRAM_PATH, "--test-threads", "1"});
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(
      run.out,
      "\nrunning 2 tests\ntest one ... ok\ntest two ... ok\n\ntest result: ok. 2 passed; 0 failed; "
      "0 ignored; 0 measured; 0 filtered out; finished in T\n\n");
}

// A program of no known framework stops the run before anything runs.
TEST(BridleRun, RefusesAProgramOfNoKnownFramework) {
  const std::string stranger = BRIDLE_PATH;
  const auto run = bridle_run({PASSING_PROGRAM_PATH, stranger});
  EXPECT_EQ(run.status, 101);
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(run.err, "error: " + stranger + " is not a program of a known test framework\n");
  const auto missing = bridle_run({"/nonexistent/program"});
  EXPECT_EQ(missing.status, 101);
  EXPECT_TRUE(missing.err.starts_with("error: /nonexistent/program")) << missing.err;
}

TEST(BridleRun, RejectsBadThreadCounts) {
  for (std::string threads : {"--test-threads=0", "--test-threads=many"}) {
    const auto run = bridle_run({PASSING_PROGRAM_PATH, threads});
    EXPECT_EQ(run.status, 101) << threads;
    EXPECT_EQ(run.err, "error: --test-threads takes a number of threads above 0\n") << threads;
  }
}

}  // namespace
