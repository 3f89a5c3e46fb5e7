// An adopted program's arguments are its own, as under GoogleTest: its main
// finds in argv what GoogleTest's InitGoogleTest would leave it, its death
// tests and its workers get them, Bridle reads only its --bridle_ options,
// and a main that starts a thread runs once.
#include <gtest/gtest.h>

#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "tests/program_run.hpp"

namespace {

using end_to_end::Environment;
using end_to_end::file_text;
using end_to_end::ProgramRun;
using end_to_end::run_program;

/// A file of this test's own: tests run at once (ctest -j) must not share.
std::filesystem::path own_file(const std::string& name) {
  std::random_device random;
  return std::filesystem::temp_directory_path() /
         (name + "-" + std::to_string(random()) + std::to_string(random()) + ".txt");
}

/// A run of a program whose main writes what argv held after
/// InitGoogleTest to ARGUMENTS_FILE, with that text.
struct ArgumentsRun {
  ProgramRun run;
  std::string left;
};

ArgumentsRun run_noting_arguments(const std::string& program, std::vector<std::string> arguments,
                                  Environment environment = {}) {
  const auto path = own_file("arguments");
  environment.emplace_back("ARGUMENTS_FILE", path.string());
  ArgumentsRun noted{run_program(program, std::move(arguments), std::move(environment)), ""};
  noted.left = file_text(path);
  std::filesystem::remove(path);
  return noted;
}

/// The ways an adopted program runs its cases.
const std::pair<std::string, Environment> kModes[] = {
    {"two worker processes", {{"HARNESS_WORKER_PROCESSES", "2"}}},
    {"one worker process", {{"HARNESS_WORKER_PROCESSES", "1"}}},
    {"one process", {{"HARNESS_ISOLATE", "0"}}},
};

struct ArgumentsRow {
  std::string name;
  std::vector<std::string> arguments;
  /// The adopted run's summary line.
  std::string summary;
};

// Each row's death test passes only where its child was given the log
// folder the program was.
const ArgumentsRow kRows[] = {
    {"none", {}, "[  PASSED  ] 3 tests.\n"},
    {"a bare word", {"extra_word"}, "[  PASSED  ] 3 tests.\n"},
    {"a dashed option and a word",
     {"-log_dir=/var/log/suite", "extra_word"},
     "[  PASSED  ] 3 tests.\n"},
    {"amid GoogleTest's and gMock's flags",
     {"--gtest_filter=*Death*", "data", "-log_dir=/logs", "--gtest_repeat=2", "-v=2",
      "--gmock_verbose=info", "--", "--gtest_also_run_disabled_tests", "last"},
     "\nRepeating all tests (iteration 2) . . .\n\n"},
    {"GoogleTest's flags in forms it does not take",
     {"--gtest_filter", "--gtest_repeat=x", "--gmock_other", "-h"},
     ""},
};

TEST(AdoptedArguments, MainFindsWhatGoogleTestLeavesItAndItsDeathTestsGetThem) {
  for (const ArgumentsRow& row : kRows) {
    SCOPED_TRACE(row.name);
    const ArgumentsRun native = run_noting_arguments(NATIVE_OWN_ARGUMENTS_PATH, row.arguments);
    EXPECT_EQ(native.run.exit_code, 0) << native.run.out;
    for (const auto& [mode, environment] : kModes) {
      SCOPED_TRACE(mode);
      const ArgumentsRun adopted =
          run_noting_arguments(ADOPTED_OWN_ARGUMENTS_PATH, row.arguments, environment);
      EXPECT_EQ(adopted.left, native.left);
      EXPECT_EQ(adopted.run.exit_code, 0) << adopted.run.out << adopted.run.err;
      EXPECT_NE(adopted.run.out.find(row.summary), std::string::npos) << adopted.run.out;
    }
  }
}

// Where suites share a process its main reads the same; its death test
// cannot run there.
TEST(AdoptedArguments, WhereSuitesShareAProcessMainFindsTheSame) {
  const std::vector<std::string> arguments = {"-log_dir=/logs", "--gtest_filter=Arguments.*",
                                              "extra_word", "--bridle_test_threads=1"};
  const ArgumentsRun native = run_noting_arguments(NATIVE_OWN_ARGUMENTS_PATH, arguments);
  const ArgumentsRun adopted = run_noting_arguments(ADOPTED_OWN_ARGUMENTS_PATH, arguments,
                                                    {{"HARNESS_SHARED_PROCESS", "1"}});
  EXPECT_EQ(native.left, "-log_dir=/logs\nextra_word\n--bridle_test_threads=1\n");
  EXPECT_EQ(adopted.left, "-log_dir=/logs\nextra_word\n");
  EXPECT_EQ(adopted.run.exit_code, 0) << adopted.run.out;
  EXPECT_NE(adopted.run.out.find("[  PASSED  ] 2 tests.\n"), std::string::npos) << adopted.run.out;
}

// --help, and a --gtest_ argument GoogleTest does not take, print
// GoogleTest's help and run no test, as there; the arguments stay.
TEST(AdoptedArguments, GoogleTestsHelpAsGoogleTestGivesIt) {
  for (const std::vector<std::string>& arguments : {std::vector<std::string>{"--help", "word"},
                                                    {"-gtest_filter=*"},
                                                    {"--gtest_nonsense", "--gtest_list_tests"}}) {
    SCOPED_TRACE(arguments.front());
    const ArgumentsRun native = run_noting_arguments(NATIVE_OWN_ARGUMENTS_PATH, arguments);
    const ArgumentsRun adopted = run_noting_arguments(ADOPTED_OWN_ARGUMENTS_PATH, arguments);
    EXPECT_EQ(adopted.run.exit_code, 0);
    EXPECT_EQ(native.run.exit_code, 0);
    EXPECT_EQ(adopted.left, native.left);
    EXPECT_EQ(adopted.run.out,
              native.run.out +
                  "\nThis program runs its tests under Bridle: --bridle_help lists Bridle's "
                  "options.\nThey are spelled as GoogleTest's flags are, --bridle_NAME[=VALUE] "
                  "(for example\n--bridle_test_threads=4 or --bridle_format=junit); HARNESS_* "
                  "variables set them\ntoo, and every other argument is the program's own.\n");
  }
}

// A word that names no test is no filter: a failing suite still fails.
TEST(AdoptedArguments, AWordRunsEveryTest) {
  const auto passing = run_program(ADOPTED_SAMPLES_PATH, {"extra_word"});
  EXPECT_EQ(passing.exit_code, 0);
  EXPECT_NE(passing.out.find("[==========] 48 tests from 13 test suites ran. ("), std::string::npos)
      << passing.out;
  EXPECT_NE(passing.out.find("[  PASSED  ] 48 tests.\n"), std::string::npos) << passing.out;
  const auto failing = run_program(ADOPTED_FAULTY_SAMPLES_PATH, {"extra_word", "-v=1"});
  EXPECT_EQ(failing.exit_code, 1);
  EXPECT_NE(failing.out.find("[  PASSED  ] 45 tests.\n[  FAILED  ] 3 tests, listed below:\n"),
            std::string::npos)
      << failing.out;
}

TEST(AdoptedArguments, BridlesOptionsAreSpelledAsGoogleTestSpellsItsOwn) {
  const ArgumentsRun native = run_noting_arguments(NATIVE_OWN_ARGUMENTS_PATH, {"word"});
  const ArgumentsRun adopted =
      run_noting_arguments(ADOPTED_OWN_ARGUMENTS_PATH,
                           {"--bridle_skip=ArgumentsDeathTest.TheChildHasTheProgramsArguments",
                            "--bridle_exact", "word", "--bridle_test_threads=1", "--bridle_quiet"});
  EXPECT_EQ(adopted.left, native.left);
  EXPECT_EQ(adopted.run.exit_code, 0) << adopted.run.err;
  EXPECT_NE(adopted.run.out.find("running 2 tests\n..\ntest result: ok. 2 passed; 0 failed; 0 "
                                 "ignored; 0 measured; 1 filtered out;"),
            std::string::npos)
      << adopted.run.out;

  const ArgumentsRun listed =
      run_noting_arguments(ADOPTED_OWN_ARGUMENTS_PATH, {"--bridle_list", "-log_dir=x"});
  EXPECT_EQ(listed.left, "-log_dir=x\n");
  // In GoogleTest's order, where death tests' suites come first.
  EXPECT_EQ(listed.run.out,
            "ArgumentsDeathTest.TheChildHasTheProgramsArguments: test\nArguments.Pass: test\n"
            "Arguments.AlsoPass: test\n\n3 tests, 0 benchmarks\n");

  const auto unknown = run_program(ADOPTED_OWN_ARGUMENTS_PATH, {"--bridle_lsit"});
  EXPECT_EQ(unknown.exit_code, 101);
  EXPECT_EQ(unknown.err, "error: unknown option `--bridle_lsit` (--bridle_help lists Bridle's)\n");
  EXPECT_EQ(unknown.out, "");

  // Bridle's plain spellings are the program's arguments, never Bridle's.
  const ArgumentsRun plain =
      run_noting_arguments(ADOPTED_OWN_ARGUMENTS_PATH, {"--list", "--test-threads", "1", "-q"});
  EXPECT_EQ(plain.left, "--list\n--test-threads\n1\n-q\n");
  EXPECT_EQ(plain.run.exit_code, 0) << plain.run.err;
  EXPECT_NE(plain.run.out.find("[  PASSED  ] 3 tests.\n"), std::string::npos) << plain.run.out;
}

// The discovery lists an adopted program by its own spelling and runs each
// case by GoogleTest's filter.
TEST(AdoptedArguments, DiscoveryRunsEachCaseByGoogleTestsFilter) {
  const auto folder = own_file("discovery");
  std::filesystem::create_directories(folder);
  const auto cases = folder / "cases.cmake";
  auto run = run_program(CMAKE_PATH, {"-D", "PROGRAM=" + std::string(ADOPTED_OWN_ARGUMENTS_PATH),
                                      "-D", "OUTPUT=" + cases.string(), "-P", DISCOVERY_SCRIPT});
  const std::string script = file_text(cases);
  std::filesystem::remove_all(folder);
  EXPECT_EQ(run.exit_code, 0) << run.err;
  const std::string program = "[=[" + std::string(ADOPTED_OWN_ARGUMENTS_PATH) + "]=]";
  EXPECT_NE(script.find("add_test([=[Arguments.Pass]=] " + program +
                        " [=[--gtest_filter=Arguments.Pass]=])\n"),
            std::string::npos)
      << script;
}

/// The lines main added to MAIN_RUNS_FILE in a run.
std::pair<ProgramRun, std::string> run_noting_mains(const std::string& program,
                                                    std::vector<std::string> arguments,
                                                    Environment environment) {
  const auto path = own_file("main-runs");
  environment.emplace_back("MAIN_RUNS_FILE", path.string());
  auto run = run_program(program, std::move(arguments), std::move(environment));
  std::string runs = file_text(path);
  std::filesystem::remove(path);
  return {run, runs};
}

// A main that starts a thread first runs once, as under GoogleTest, and its
// cases run beside the thread; asked for workers all the same, each is the
// program started again with the whole command line, its main too.
TEST(AdoptedThreadedMain, RunsOnceWithItsCasesBesideItsThread) {
  const std::vector<std::string> arguments = {"word", "--bridle_test_threads=2", "-log_dir=x"};
  const auto [native, native_runs] = run_noting_mains(NATIVE_THREADED_MAIN_PATH, arguments, {});
  EXPECT_EQ(native_runs, "main ran: word --bridle_test_threads=2 -log_dir=x\n");
  EXPECT_EQ(native.exit_code, 0);
  const std::string once = "main ran: word -log_dir=x\n";
#ifndef UNDER_SANITIZER
  // Under a sanitizer every worker is the program started again.
  for (const char* workers : {"1", "2"}) {
    SCOPED_TRACE(workers);
    const auto [adopted, runs] = run_noting_mains(ADOPTED_THREADED_MAIN_PATH, arguments,
                                                  {{"HARNESS_WORKER_PROCESSES", workers}});
    EXPECT_EQ(runs, once);
    EXPECT_EQ(adopted.exit_code, 0) << adopted.out;
    EXPECT_NE(adopted.out.find("[  PASSED  ] 4 tests.\n"), std::string::npos) << adopted.out;
    EXPECT_EQ(adopted.err,
              "note: main() started threads before RUN_ALL_TESTS(), so the cases run in this "
              "process, unsupervised (HARNESS_ISOLATE=1: in worker processes, each running main() "
              "again)\n");
  }
#endif
  const auto [started, runs] =
      run_noting_mains(ADOPTED_THREADED_MAIN_PATH, arguments,
                       {{"HARNESS_ISOLATE", "1"}, {"HARNESS_WORKER_PROCESSES", "2"}});
  EXPECT_EQ(started.exit_code, 0) << started.out << started.err;
  EXPECT_NE(started.out.find("[  PASSED  ] 4 tests.\n"), std::string::npos) << started.out;
  EXPECT_EQ(started.err, "");
  // This process's main, then each worker's (the second starts only if the
  // run lasts long enough).
  EXPECT_TRUE(runs == once + once || runs == once + once + once) << runs;
}

}  // namespace
