// --gtest_fail_fast and --gtest_filter as an adopted program's summary
// tells them.
#include <gtest/gtest.h>
#include <signal.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <regex>
#include <string>
#include <vector>

#include "tests/program_run.hpp"

namespace {

using end_to_end::run_program;

/// A folder of this test's own, gone with it.
class MarkFolder {
 public:
  MarkFolder() {
    std::random_device random;
    path_ = std::filesystem::temp_directory_path() /
            ("fail-fast-" + std::to_string(random()) + std::to_string(random()));
    std::filesystem::create_directories(path_);
  }
  ~MarkFolder() { std::filesystem::remove_all(path_); }
  MarkFolder(const MarkFolder&) = delete;
  MarkFolder& operator=(const MarkFolder&) = delete;

  const std::filesystem::path& path() const { return path_; }

  /// The files the sleeping tests left with this extension.
  std::vector<std::string> names(const std::string& extension) const {
    std::vector<std::string> found;
    for (const auto& entry : std::filesystem::directory_iterator(path_)) {
      if (entry.path().extension() == extension) found.push_back(entry.path().filename());
    }
    return found;
  }

 private:
  std::filesystem::path path_;
};

/// GoogleTest's console with its times made constant: "(N ms)", "(N ms total)".
std::string untimed(const std::string& out) {
  return std::regex_replace(out, std::regex("\\([0-9]+ ms"), "(N ms");
}

bool process_lives(const std::filesystem::path& pid_file) {
  int pid = 0;
  std::ifstream(pid_file) >> pid;
  return pid > 0 && ::kill(pid, 0) == 0;
}

// The failing test waits until every other worker runs a sleeping test;
// once it has failed, the run ends with them stopped: neither reported nor
// left to wake, and none of their processes left. The worker that ran the
// failure starts none of the tests it holds after it.
TEST(AdoptedFailFast, EndsOnTheFirstFailureWithTheRunningTestsStopped) {
  for (int workers : {1, 2, 4}) {
    SCOPED_TRACE(workers);
    MarkFolder marks;
    const int others = workers - 1;
    auto run = run_program(ADOPTED_FAIL_FAST_PATH, {"--gtest_fail_fast"},
                           {{"HARNESS_WORKER_PROCESSES", std::to_string(workers)},
                            {"FAIL_FAST_MARKS", marks.path().string()},
                            {"FAIL_FAST_WAIT_FOR", std::to_string(others)}});
    EXPECT_EQ(run.exit_code, 1) << run.err;
    EXPECT_EQ(run.err, "");
    // As GoogleTest's own fail-fast tells them, the tests left are skipped.
    std::string skipped, listed;
    for (const char suite : std::string("ABCDEF")) {
      const std::string name = std::string("Sleeps") + suite + ".Long";
      skipped += std::string("[----------] 1 test from Sleeps") + suite + "\n[ RUN      ] " + name +
                 "\ntests/gtest_adoption/fail_fast/fail_fast_test.cc:" +
                 std::to_string(65 + (suite - 'A')) + ": Skipped\n\n[  SKIPPED ] " + name +
                 " (N ms)\n[----------] 1 test from Sleeps" + suite + " (N ms total)\n\n";
      listed += "[  SKIPPED ] " + name + "\n";
    }
    EXPECT_EQ(untimed(run.out),
              "[==========] Running 7 tests from 7 test suites.\n"
              "[----------] Global test environment set-up.\n"
              "[----------] 1 test from FailsFirst\n"
              "[ RUN      ] FailsFirst.OnceOthersRun\n"
              "tests/gtest_adoption/fail_fast/fail_fast_test.cc:62: Failure\n"
              "Failed\nfailed with " +
                  std::to_string(others) +
                  " others running\n"
                  "[  FAILED  ] FailsFirst.OnceOthersRun (N ms)\n"
                  "[----------] 1 test from FailsFirst (N ms total)\n\n" +
                  skipped +
                  "[----------] Global test environment tear-down\n"
                  "[==========] 7 tests from 7 test suites ran. (N ms total)\n"
                  "[  PASSED  ] 0 tests.\n"
                  "[  SKIPPED ] 6 tests, listed below:\n" +
                  listed +
                  "[  FAILED  ] 1 test, listed below:\n"
                  "[  FAILED  ] FailsFirst.OnceOthersRun\n"
                  "\n 1 FAILED TEST\n");
    // One in each other worker, and none after the failure in its own.
    const std::vector<std::string> started = marks.names(".started");
    EXPECT_EQ(started.size(), static_cast<std::size_t>(others));
    EXPECT_EQ(marks.names(".finished"), std::vector<std::string>{});
    for (const std::string& name : started) {
      EXPECT_FALSE(process_lives(marks.path() / name)) << name;
    }
  }
}

// A failure a few milliseconds in comes as the pool forks its other
// workers, or once one worker holds every other test and has been told that
// no more come: the run ends with the failure alone to tell, whatever the
// moment. Each row runs many times, the moments being the machine's.
TEST(AdoptedFailFast, AnEarlyFailureIsAllTheRunTells) {
  const std::pair<const char*, const char*> rows[] = {{"4", "2"}, {"1", "2"}, {"1", "5"}};
  for (const auto& [workers, delay] : rows) {
    SCOPED_TRACE(std::string(workers) + " workers, failing " + delay + " ms in");
    for (int round = 0; round < 25; ++round) {
      auto run =
          run_program(ADOPTED_FAIL_FAST_PATH, {"--gtest_fail_fast"},
                      {{"HARNESS_WORKER_PROCESSES", workers}, {"FAIL_FAST_DELAY_MS", delay}});
      ASSERT_EQ(run.exit_code, 1) << round << "\n" << run.out << run.err;
      ASSERT_EQ(run.err, "") << round;
    }
  }
}

std::string summary_line(const std::string& out) {
  const std::size_t start = out.find("test result: ");
  if (start == std::string::npos) return {};
  return out.substr(start, out.find('\n', start) - start);
}

// GoogleTest's samples hold 48 tests; those --gtest_filter (or GTEST_FILTER)
// leaves out are filtered out, as the harness's own filters count theirs.
TEST(AdoptedFilter, CountsTheTestsItLeavesOutAsFilteredOut) {
  struct Row {
    std::vector<std::string> arguments;
    end_to_end::Environment environment;
    std::string summary;
  };
  const std::vector<Row> rows = {
      {{},
       {},
       "test result: ok. 48 passed; 0 failed; 0 ignored; 0 measured; 0 filtered out; "
       "finished in T"},
      {{"--gtest_filter=FactorialTest.*"},
       {},
       "test result: ok. 3 passed; 0 failed; 0 ignored; 0 measured; 45 filtered out; "
       "finished in T"},
      {{"--gtest_filter=-FactorialTest.*:IsPrimeTest.*"},
       {},
       "test result: ok. 42 passed; 0 failed; 0 ignored; 0 measured; 6 filtered out; "
       "finished in T"},
      {{},
       {{"GTEST_FILTER", "IsPrimeTest.Negative"}},
       "test result: ok. 1 passed; 0 failed; 0 ignored; 0 measured; 47 filtered out; "
       "finished in T"},
      {{"--gtest_filter=NoSuchTest.*"},
       {},
       "test result: ok. 0 passed; 0 failed; 0 ignored; 0 measured; 48 filtered out; "
       "finished in T"},
  };
  for (const Row& row : rows) {
    // The harness's own count of what the filters left out, in its console.
    std::vector<std::string> arguments = row.arguments;
    arguments.push_back("--bridle_format=pretty");
    auto run = run_program(ADOPTED_SAMPLES_PATH, arguments, row.environment);
    EXPECT_EQ(run.exit_code, 0) << run.out << run.err;
    EXPECT_EQ(summary_line(run.out), row.summary) << run.out;
  }
}

}  // namespace
