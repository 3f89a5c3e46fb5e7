// The check program as its users run it: help, rejected command lines,
// listings and runs.
#include <gtest/gtest.h>

#include "bridle/platform/temp_dir.hpp"
#include "tests/program_run.hpp"

namespace {

using end_to_end::file_text;
using end_to_end::run_program;

const std::string kProgram = CHECK_PROGRAM_PATH;
const end_to_end::Environment kDevBuild = {{"HARNESS_DEV_BUILD", "1"}};

TEST(CheckProgram, RejectedCommandLinesWriteOnlyTheirMessage) {
  const std::pair<std::vector<std::string>, std::string> cases[] = {
      {{"--frobnicate"}, "error: Unrecognized option: 'frobnicate'\n`--help` lists every option\n"},
      {{"--help", "--frobnicate"},
       "error: Unrecognized option: 'frobnicate'\n`--help` lists every option\n"},
      {{"--test-thread", "2"},
       "error: Unrecognized option: 'test-thread'\ndid you mean `--test-threads`?\n"
       "`--help` lists every option\n"},
      {{"--test-threads", "0"}, "error: argument for --test-threads must not be 0\n"},
      {{"--logfile"}, "error: Argument to option 'logfile' missing\n"},
      {{"--list=1"}, "error: Option 'list' does not take an argument\n"},
      {{"--format", "json"},
       "error: The \"json\" format is only accepted on a development build with -Z "
       "unstable-options\n"},
      {{"--fail-fast"},
       "error: The \"fail-fast\" flag is only accepted on a development build with -Z "
       "unstable-options\n"},
      {{"-Z", "unstable-options"},
       "error: the option `Z` is only accepted on a development build (set HARNESS_DEV_BUILD)\n"},
  };
  for (const auto& [arguments, message] : cases) {
    auto run = run_program(kProgram, arguments);
    EXPECT_EQ(run.exit_code, 101) << message;
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, message);
  }
}

TEST(CheckProgram, HelpWinsOverValueChecks) {
  auto run = run_program(kProgram, {"--help", "--test-threads", "0"});
  EXPECT_EQ(run.exit_code, 0);
  EXPECT_TRUE(run.out.starts_with("Usage: " + kProgram + " [OPTIONS] [FILTERS...]\n\nOptions:\n"));
  EXPECT_EQ(run.out,
            file_text(std::filesystem::path(TESTDATA_DIR) / "help.txt").replace(7, 7, kProgram));
  EXPECT_EQ(run.err, "");
}

TEST(CheckProgram, Listings) {
  auto pretty = run_program(kProgram, {"--list", "extract"});
  EXPECT_EQ(pretty.exit_code, 0);
  EXPECT_EQ(pretty.out,
            "extract_from_missing_plugin: test\nextract_from_valid_manifest: test\n\n2 tests, 0 "
            "benchmarks\n");

  auto terse = run_program(kProgram, {"--list", "-q", "extract"});
  EXPECT_EQ(terse.out, "extract_from_missing_plugin: test\nextract_from_valid_manifest: test\n");

  EXPECT_EQ(run_program(kProgram, {"--list", "--ignored"}).out, "0 tests, 0 benchmarks\n");

  auto json = run_program(kProgram,
                          {"-Z", "unstable-options", "--list", "--format", "json", "--exact",
                           "extract_from_valid_manifest"},
                          kDevBuild);
  EXPECT_TRUE(json.out.starts_with(
      "{ \"type\": \"suite\", \"event\": \"discovery\" }\n"
      "{ \"type\": \"test\", \"event\": \"discovered\", \"name\": \"extract_from_valid_manifest\", "
      "\"ignore\": false, \"ignore_message\": \"\", \"source_path\": "
      "\"tests\\\\handoff_integration.cpp\", "
      "\"start_line\": "))
      << json.out;
  EXPECT_NE(json.out.find(", \"start_col\": 6, \"end_line\": "), std::string::npos);
  EXPECT_TRUE(
      json.out.ends_with(", \"end_col\": 33 }\n"
                         "{ \"type\": \"suite\", \"event\": \"completed\", \"tests\": 1, "
                         "\"benchmarks\": 0, \"total\": 1, "
                         "\"ignored\": 0 }\n"));

  auto junit = run_program(
      kProgram, {"-Z", "unstable-options", "--list", "--format", "junit", "extract"}, kDevBuild);
  EXPECT_EQ(junit.out, pretty.out);
}

TEST(CheckProgram, ListingWritesTheLogFileAfterTheWarning) {
  auto dir = bridle::platform::TempDir::create();
  ASSERT_TRUE(dir);
  auto log = dir->path() / "list.log";
  auto run = run_program(kProgram, {"--list", "--logfile", log.string(), "is_same"});
  EXPECT_EQ(run.exit_code, 0);
  EXPECT_EQ(run.out,
            "warning: `--logfile` is deprecatedis_same_file_literal_path_equality: test\n"
            "is_same_file_nonexistent_pair_returns_false: test\n\n2 tests, 0 benchmarks\n");
  EXPECT_EQ(file_text(log),
            "test is_same_file_literal_path_equality\ntest "
            "is_same_file_nonexistent_pair_returns_false\n");
}

TEST(CheckProgram, RunsTheDirectChecks) {
  auto run = run_program(kProgram, {"--test-threads", "1", "extract", "is_same"});
  EXPECT_EQ(run.exit_code, 0);
  EXPECT_TRUE(
      run.out.starts_with("\nrunning 4 tests\n"
                          "test extract_from_missing_plugin ... ok\n"
                          "test extract_from_valid_manifest ... ok\n"
                          "test is_same_file_literal_path_equality ... ok\n"
                          "test is_same_file_nonexistent_pair_returns_false ... ok\n"
                          "\ntest result: ok. 4 passed; 0 failed; 0 ignored; 0 measured; "))
      << run.out;
  EXPECT_TRUE(run.out.ends_with(" filtered out; finished in T\n\n"));
  EXPECT_EQ(run.err, "");
}

TEST(CheckProgram, EverythingFilteredOut) {
  auto run = run_program(kProgram, {"--exact", "handoff"});
  EXPECT_EQ(run.exit_code, 0);
  EXPECT_TRUE(
      run.out.starts_with("\nrunning 0 tests\n\ntest result: ok. 0 passed; 0 failed; 0 ignored; "
                          "0 measured; "));
}

TEST(CheckProgram, OutputErrorEndsWithStatus101) {
  auto listing = end_to_end::run_with_stdout_to(kProgram, "--list", "/dev/full");
  EXPECT_EQ(listing.exit_code, 101);
  EXPECT_TRUE(listing.err.starts_with("error: io error when listing tests: os error 28"))
      << listing.err;
  auto run = end_to_end::run_with_stdout_to(kProgram, "extract", "/dev/full");
  EXPECT_EQ(run.exit_code, 101);
  EXPECT_TRUE(run.err.starts_with("error: io error when listing tests: os error 28")) << run.err;
}

TEST(CheckProgram, BadEnvironmentValuesAbortWithStatus101) {
  struct Case {
    std::vector<std::string> arguments;
    end_to_end::Environment environment;
    std::string message;
  };
  const Case cases[] = {
      {{},
       {{"HARNESS_TEST_THREADS", "0"}},
       "HARNESS_TEST_THREADS is `0`, should be a positive integer."},
      {{"-Z", "unstable-options"},
       {{"HARNESS_DEV_BUILD", "1"}, {"HARNESS_SHUFFLE_SEED", "x1"}},
       "HARNESS_SHUFFLE_SEED is `x1`, should be a number."},
      {{"-Z", "unstable-options", "--report-time"},
       {{"HARNESS_DEV_BUILD", "1"}, {"HARNESS_TIME_DOC", "500"}},
       "Duration variable HARNESS_TIME_DOC expected to have 2 numbers separated by comma, but got "
       "500"},
  };
  for (const auto& c : cases) {
    auto run = run_program(kProgram, c.arguments, c.environment);
    EXPECT_EQ(run.exit_code, 101);
    EXPECT_EQ(run.out, "");
    EXPECT_NE(run.err.find("\nthread 'main' (TID) panicked at harness/"), std::string::npos)
        << run.err;
    EXPECT_NE(run.err.find("\n" + c.message + "\n"), std::string::npos) << run.err;
  }
}

// Every variable follows one rule: unset and empty are unset, and a value
// that is not UTF-8 text, or not of the variable's form, is an error that
// names both, with status 101, before any case runs.
TEST(CheckProgram, EveryVariableFollowsOneRule) {
  struct Row {
    std::vector<std::string> arguments;
    end_to_end::Environment environment;
    std::string err;
  };
  const std::string ran_all = "<ran>";
  const std::vector<std::string> unstable = {"-Z", "unstable-options"};
  const Row rows[] = {
      {{},
       {{"HARNESS_PARTITION", "\xFF"}},
       "error: HARNESS_PARTITION is not UTF-8 text, should be `hash:K/N` or `slice:K/N` with "
       "1 <= K <= N\n"},
      {{},
       {{"HARNESS_CASE_TIMEOUT", "\xFF"}},
       "error: HARNESS_CASE_TIMEOUT is not UTF-8 text, should be a number of seconds such as 2 "
       "or 0.5 (0: no deadline)\n"},
      {{},
       {{"HARNESS_RETRIES", "\xFF"}},
       "error: HARNESS_RETRIES is not UTF-8 text, should be a number of tries after the first, up "
       "to 1000000\n"},
      {{},
       {{"HARNESS_REPEAT", "\xFF"}},
       "error: HARNESS_REPEAT is not UTF-8 text, should be a number of runs from 1 to 1000000\n"},
      {{},
       {{"HARNESS_NOCAPTURE", "\xFF"}},
       "error: HARNESS_NOCAPTURE is not UTF-8 text, should be `0`, or any other value for on\n"},
      {{},
       {{"HARNESS_TEST_THREADS", "\xFF"}},
       "error: HARNESS_TEST_THREADS is not UTF-8 text, should be a positive integer\n"},
      {{},
       {{"HARNESS_BACKTRACE", "\xFF"}},
       "error: HARNESS_BACKTRACE is not UTF-8 text, should be `0`, or any other value for on\n"},
      {{},
       {{"XML_OUTPUT_FILE", "\xFF"}},
       "error: XML_OUTPUT_FILE is not UTF-8 text, should be a file path\n"},
      {{},
       {{"HARNESS_STACK_SIZE", "big"}},
       "error: HARNESS_STACK_SIZE is `big`, should be a number of bytes\n"},
      {{}, {{"HARNESS_REPEAT", "+1"}, {"HARNESS_TEST_THREADS", "+2"}}, ran_all},
      {{}, {{"HARNESS_TEST_THREADS", ""}, {"HARNESS_PARTITION", ""}}, ran_all},
      {unstable, {{"HARNESS_DEV_BUILD", "1"}, {"HARNESS_SHUFFLE_SEED", ""}}, ran_all},
      {unstable,
       {{"HARNESS_DEV_BUILD", ""}},
       "error: the option `Z` is only accepted on a development build (set HARNESS_DEV_BUILD)\n"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.environment.front().first + "=" + row.environment.front().second);
    auto run = run_program(kProgram, row.arguments, row.environment);
    if (row.err == ran_all) {
      EXPECT_EQ(run.exit_code, 0) << run.err;
      EXPECT_NE(run.out.find("test result: ok. 15 passed;"), std::string::npos) << run.out;
      continue;
    }
    EXPECT_EQ(run.exit_code, 101);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, row.err);
  }
}

}  // namespace

namespace {

// Every case of the table passes against the stand-in CLI, however many
// workers run them and in whichever format.
TEST(CheckProgram, AllCasesPassWithOneTwoAndEightWorkersAndTerse) {
  for (std::vector<std::string> arguments :
       {std::vector<std::string>{"--test-threads", "1"},
        std::vector<std::string>{"--test-threads", "2"},
        std::vector<std::string>{"--test-threads", "8"}, std::vector<std::string>{"-q"}}) {
    auto run = run_program(kProgram, arguments);
    EXPECT_EQ(run.exit_code, 0) << arguments[0] << "\n" << run.out;
    EXPECT_NE(run.out.find(
                  "test result: ok. 15 passed; 0 failed; 0 ignored; 0 measured; 0 filtered out;"),
              std::string::npos)
        << run.out;
    EXPECT_EQ(run.err, "");
  }
}

}  // namespace
