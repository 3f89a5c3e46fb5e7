// `bridle run` on Bridle's own programs: cases of Bridle's main and a
// GoogleTest suite rebuilt against the adoption, each compared with the
// program's own run.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "bridle/platform/process.hpp"
#include "bridle/platform/temp_dir.hpp"

namespace {

using Variables = std::vector<std::pair<std::string, std::string>>;

struct Run {
  int status = -1;
  std::string out;
  std::string err;
};

/// Where the runs keep their records of failed cases: not the user's cache.
std::string cache_home() {
  static const auto directory = bridle::platform::TempDir::create();
  return directory ? directory->path().string() : std::string{};
}

/// The variables every run gets, so that the machine's own cannot change it.
Variables with_defaults(Variables variables) {
  variables.emplace_back("XDG_CACHE_HOME", cache_home());
  for (const char* name : {"HARNESS_PARTITION", "HARNESS_RETRIES", "HARNESS_CASE_TIMEOUT",
                           "HARNESS_BACKTRACE", "XML_OUTPUT_FILE", "TEST_SHARD_INDEX",
                           "TEST_TOTAL_SHARDS", "GTEST_SHARD_INDEX", "GTEST_TOTAL_SHARDS"}) {
    if (std::ranges::none_of(variables, [&](const auto& set) { return set.first == name; }))
      variables.emplace_back(name, "");
  }
  return variables;
}

/// What changes from run to run: the run's time and a panicking thread's id.
std::string steady(std::string text) {
  static const std::regex kTime("finished in [0-9.]+s");
  static const std::regex kThread("(thread '[^']*') \\([0-9]+\\)");
  return std::regex_replace(std::regex_replace(text, kTime, "finished in T"), kThread, "$1 (N)");
}

Run run(const std::string& program, std::vector<std::string> arguments, Variables variables = {},
        std::filesystem::path where = {}) {
  auto output = bridle::platform::run_process({.program = program,
                                               .arguments = std::move(arguments),
                                               .environment = with_defaults(std::move(variables)),
                                               .time_limit = std::chrono::seconds(120),
                                               .working_directory = std::move(where)});
  EXPECT_TRUE(output.has_value());
  if (!output) return {};
  return {output->exit_code, steady(output->standard_output), output->standard_error};
}

Run bridle_run(std::vector<std::string> arguments, Variables variables = {},
               std::filesystem::path where = {}) {
  arguments.insert(arguments.begin(), "run");
  return run(BRIDLE_PATH, std::move(arguments), std::move(variables), std::move(where));
}

/// Each case's verdict in a report of Bridle's: `ok`, `FAILED` or `ignored`,
/// whatever the line adds (a should_panic note, an ignored case's reason).
std::map<std::string, std::string> verdicts(const std::string& out) {
  static const std::regex kLine("test (.+?)( - should panic)? \\.\\.\\. (ok|FAILED|ignored).*");
  std::map<std::string, std::string> found;
  std::istringstream stream(out);
  for (std::string line; std::getline(stream, line);) {
    std::smatch match;
    if (std::regex_match(line, match, kLine)) found[match[1]] = match[3];
  }
  return found;
}

std::vector<std::string> sorted_case_lines(const std::string& out) {
  std::vector<std::string> lines;
  std::istringstream stream(out);
  for (std::string line; std::getline(stream, line);)
    if (line.starts_with("test ") && line.find(" ... ") != std::string::npos) lines.push_back(line);
  std::ranges::sort(lines);
  return lines;
}

// One worker runs the batches one after another, so the whole report is
// fixed: each case with the verdict the program itself gives, a failure with
// the reason the program's supervisor found and what the case printed.
TEST(BridlePrograms, RunsEveryCaseOfABridleProgram) {
  const auto bridle = bridle_run({BRIDLE_PROGRAM_PATH, "--test-threads", "1", "--slowest", "0"});
  EXPECT_EQ(bridle.status, 101);
  EXPECT_EQ(bridle.err, "");
  EXPECT_EQ(bridle.out,
            "\nrunning 7 tests\n"
            "test waits_for_tomorrow ... ignored\n"
            "test aborts ... FAILED\n"
            "test exits_with_zero ... FAILED\n"
            "test fails ... FAILED\n"
            "test must_fail ... ok\n"
            "test passes ... ok\n"
            "test prints_on_both_streams ... ok\n"
            "\nfailures:\n"
            "\n---- aborts stdout ----\n"
            "note: the process was killed by signal 6 (SIGABRT) while this case ran\n"
            "about to abort\n"
            "---- exits_with_zero stdout ----\n"
            "note: the case ended the process with exit status 0\n"
            "---- fails stdout ----\n"
            "note: panicked at tests/frameworks/bridle_program.cpp:13:19: assertion `left == "
            "right` failed\n"
            "before the failure\n"
            "\n"
            "thread 'fails' (N) panicked at tests/frameworks/bridle_program.cpp:13:19:\n"
            "assertion `left == right` failed\n"
            "  left: 2\n"
            " right: 3\n"
            "note: run with `HARNESS_BACKTRACE=1` environment variable to display a backtrace\n"
            "\nfailures:\n"
            "    aborts\n"
            "    exits_with_zero\n"
            "    fails\n"
            "\ntest result: FAILED. 3 passed; 3 failed; 1 ignored; 0 measured; 0 filtered out; "
            "finished in T\n\n"
            "to run the failed cases again:\n"
            "    bridle run " +
                std::string{BRIDLE_PROGRAM_PATH} + " --exact aborts exits_with_zero fails\n\n");
  // The program's own run gives each case the same verdict.
  const auto own = run(BRIDLE_PROGRAM_PATH, {"--test-threads", "1"});
  EXPECT_EQ(own.status, 101);
  EXPECT_EQ(verdicts(bridle.out), verdicts(own.out));
  EXPECT_EQ(verdicts(own.out).size(), 7u);
}

// Free arguments select among a Bridle program's cases as they do among
// any program's; only those run.
TEST(BridlePrograms, SelectsABridleProgramsCases) {
  const auto listing = bridle_run({BRIDLE_PROGRAM_PATH, "--list", "s_"});
  EXPECT_EQ(listing.status, 0);
  EXPECT_EQ(listing.out,
            "exits_with_zero: test\nprints_on_both_streams: test\nwaits_for_tomorrow: test\n\n3 "
            "tests, 0 benchmarks\n");
  const auto exact = bridle_run({BRIDLE_PROGRAM_PATH, "--exact", "passes", "must_fail"});
  EXPECT_EQ(exact.status, 0);
  EXPECT_EQ(sorted_case_lines(exact.out),
            (std::vector<std::string>{"test must_fail ... ok", "test passes ... ok"}));
  EXPECT_NE(exact.out.find("2 passed; 0 failed; 0 ignored; 0 measured; 5 filtered out"),
            std::string::npos)
      << exact.out;
}

#ifdef ADOPTED_PROGRAM_PATH

// An adopted suite is run by Bridle's protocol, not GoogleTest's: the
// program's supervisor tells the crash and the exit, and the verdicts are
// the program's own, a skip's reason with them.
TEST(BridlePrograms, RunsEveryCaseOfAnAdoptedSuite) {
  const auto bridle = bridle_run({ADOPTED_PROGRAM_PATH, "--test-threads", "1"});
  EXPECT_EQ(bridle.status, 101);
  EXPECT_EQ(bridle.err, "");
  EXPECT_EQ(sorted_case_lines(bridle.out), (std::vector<std::string>{
                                               "test Hostile.Aborts ... FAILED",
                                               "test Hostile.ExitsWithZero ... FAILED",
                                               "test Plain.DISABLED_Waits ... ignored",
                                               "test Plain.Fails ... FAILED",
                                               "test Plain.Passes ... ok",
                                               "test Plain.Skips ... ignored, not here",
                                               "test Some/Numbers.IsSmall/0 ... ok",
                                               "test Some/Numbers.IsSmall/1 ... ok",
                                               "test Some/Numbers.IsSmall/2 ... FAILED",
                                           }));
  const auto failures = bridle.out.substr(bridle.out.find("\nfailures:\n"));
  for (const std::string_view section :
       {"---- Hostile.Aborts stdout ----\n"
        "note: the process was killed by signal 6 (SIGABRT) while this case ran\n"
        "about to abort\n",
        "---- Hostile.ExitsWithZero stdout ----\n"
        "note: the case ended the process with exit status 0\n",
        "---- Plain.Fails stdout ----\n"
        "note: tests/frameworks/adopted_program.cpp:13: Failure\n"
        "before the failure\n"
        "tests/frameworks/adopted_program.cpp:13: Failure\n"
        "Expected equality of these values:\n"
        "  1 + 1\n"
        "    Which is: 2\n"
        "  3\n"
        "one and one\n",
        "---- Some/Numbers.IsSmall/2 stdout ----\n"
        "note: tests/frameworks/adopted_program.cpp:29: Failure\n"
        "Expected: (GetParam()) < (3), actual: 3 vs 3\n"})
    EXPECT_NE(failures.find(section), std::string::npos) << section << "\nin:\n" << failures;
  EXPECT_NE(bridle.out.find("test result: FAILED. 3 passed; 4 failed; 2 ignored; 0 measured; 0 "
                            "filtered out; finished in T\n"),
            std::string::npos)
      << bridle.out;
  // GoogleTest, in an adopted program, takes an empty XML_OUTPUT_FILE for a
  // folder to write its own report into, unless GTEST_OUTPUT is set. The
  // program's own run in Bridle's words, which bridle run reads.
  const auto own = run(ADOPTED_PROGRAM_PATH, {"--bridle_format=pretty"}, {{"GTEST_OUTPUT", ""}});
  EXPECT_EQ(own.status, 101);
  EXPECT_EQ(verdicts(bridle.out), verdicts(own.out));
}

// Both kinds at once, in parallel batches: each case once, under its
// program's name, and one JUnit document with each case's class and
// position as the listing gives them, which no program writes over, and
// no other file where the run started.
TEST(BridlePrograms, RunsBothKindsInParallelIntoOneReport) {
  auto directory = bridle::platform::TempDir::create();
  ASSERT_TRUE(directory.has_value());
  const auto junit = directory->path() / "report.xml";
  const auto bridle = bridle_run({ADOPTED_PROGRAM_PATH, BRIDLE_PROGRAM_PATH, "--test-threads=4"},
                                 {{"XML_OUTPUT_FILE", junit.string()}}, directory->path());
  EXPECT_EQ(bridle.status, 101);
  EXPECT_EQ(sorted_case_lines(bridle.out),
            (std::vector<std::string>{
                "test adopted_program::Hostile.Aborts ... FAILED",
                "test adopted_program::Hostile.ExitsWithZero ... FAILED",
                "test adopted_program::Plain.DISABLED_Waits ... ignored",
                "test adopted_program::Plain.Fails ... FAILED",
                "test adopted_program::Plain.Passes ... ok",
                "test adopted_program::Plain.Skips ... ignored, not here",
                "test adopted_program::Some/Numbers.IsSmall/0 ... ok",
                "test adopted_program::Some/Numbers.IsSmall/1 ... ok",
                "test adopted_program::Some/Numbers.IsSmall/2 ... FAILED",
                "test bridle_program::aborts ... FAILED",
                "test bridle_program::exits_with_zero ... FAILED",
                "test bridle_program::fails ... FAILED",
                "test bridle_program::must_fail ... ok",
                "test bridle_program::passes ... ok",
                "test bridle_program::prints_on_both_streams ... ok",
                "test bridle_program::waits_for_tomorrow ... ignored",
            }));
  std::ifstream file(junit);
  std::stringstream document;
  document << file.rdbuf();
  for (const std::string_view testcase :
       {"<testcase classname=\"adopted_program.Plain\" name=\"Fails\" time=\"T\" "
        "file=\"tests/frameworks/adopted_program.cpp\" line=\"11\"><failure "
        "message=\"tests/frameworks/adopted_program.cpp:13: Failure\" "
        "type=\"assert\"/></testcase>",
        "<testcase classname=\"adopted_program.Plain\" name=\"Skips\" time=\"T\" "
        "file=\"tests/frameworks/adopted_program.cpp\" line=\"16\"><skipped message=\"not "
        "here\"/></testcase>",
        "<testcase classname=\"bridle_program\" name=\"aborts\" time=\"T\" "
        "file=\"tests/frameworks/bridle_program.cpp\" line=\"21\"><failure message=\"the process "
        "was killed by signal 6 (SIGABRT) while this case ran\" type=\"assert\"/></testcase>",
        "<testcase classname=\"bridle_program\" name=\"passes\" time=\"T\" "
        "file=\"tests/frameworks/bridle_program.cpp\" line=\"9\"/>"}) {
    static const std::regex kTime("time=\"[0-9.]+\"");
    EXPECT_NE(std::regex_replace(document.str(), kTime, "time=\"T\"").find(testcase),
              std::string::npos)
        << testcase;
  }
  std::vector<std::string> files;
  for (const auto& entry : std::filesystem::directory_iterator(directory->path()))
    files.push_back(entry.path().filename().string());
  EXPECT_EQ(files, std::vector<std::string>{"report.xml"});
}

#endif

}  // namespace
