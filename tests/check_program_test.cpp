// The check program as its users run it: help, rejected command lines,
// listings and runs.
#include <gtest/gtest.h>

#include <optional>
#include <regex>

#include "bridle/platform/temp_dir.hpp"
#include "tests/program_run.hpp"

namespace {

using end_to_end::file_text;
using end_to_end::run_program;

// The path is fixed at build time by the `CHECK_PROGRAM_PATH` macro. It is both the program that
// is started and, since the usage line repeats it, part of the expected help text.
const std::string kProgram = CHECK_PROGRAM_PATH;
// The unstable features need this variable and `-Z unstable-options` together: with only one of
// the two, the command line is rejected with status 101.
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

// `--test-threads 0` alone is rejected with 101, but here it parses as an option with a value, and
// help is printed before that value is checked.
TEST(CheckProgram, HelpWinsOverValueChecks) {
  auto run = run_program(kProgram, {"--help", "--test-threads", "0"});
  EXPECT_EQ(run.exit_code, 0);
  EXPECT_TRUE(run.out.starts_with("Usage: " + kProgram + " [OPTIONS] [FILTERS...]\n\nOptions:\n"));
  // "Usage: " is seven characters long, so `replace(7, 7, kProgram)` swaps the seven characters
  // after it in help.txt for the real path. The name recorded there must stay seven characters
  // long, or the rest of the text shifts and the comparison fails.
  EXPECT_EQ(run.out,
            file_text(std::filesystem::path(TESTDATA_DIR) / "help.txt").replace(7, 7, kProgram));
  EXPECT_EQ(run.err, "");
}

TEST(CheckProgram, Listings) {
  // A filter selects by substring, so "extract" picks both cases whose names contain it.
  auto pretty = run_program(kProgram, {"--list", "extract"});
  EXPECT_EQ(pretty.exit_code, 0);
  EXPECT_EQ(pretty.out,
            "extract_from_missing_plugin: test\nextract_from_valid_manifest: test\n\n2 tests, 0 "
            "benchmarks\n");

  // `-q` drops the blank line and the totals, leaving only the names.
  auto terse = run_program(kProgram, {"--list", "-q", "extract"});
  EXPECT_EQ(terse.out, "extract_from_missing_plugin: test\nextract_from_valid_manifest: test\n");

  // With no names listed, the blank line before the totals is left out as well.
  EXPECT_EQ(run_program(kProgram, {"--list", "--ignored"}).out, "0 tests, 0 benchmarks\n");

  // `--exact` with a full name narrows the listing to one case, so the totals at the end can be
  // pinned to 1.
  auto json = run_program(kProgram,
                          {"-Z", "unstable-options", "--list", "--format", "json", "--exact",
                           "extract_from_valid_manifest"},
                          kDevBuild);
  // The escapes are doubled twice, for C++ and for JSON: the decoded path holds a single
  // backslash. The match stops before the value of `start_line`, so moving the case within its
  // source file does not break the test.
  EXPECT_TRUE(json.out.starts_with(
      "{ \"type\": \"suite\", \"event\": \"discovery\" }\n"
      "{ \"type\": \"test\", \"event\": \"discovered\", \"name\": \"extract_from_valid_manifest\", "
      "\"ignore\": false, \"ignore_message\": \"\", \"source_path\": "
      "\"tests\\\\handoff_integration.cpp\", "
      "\"start_line\": "))
      << json.out;
  // Columns are pinned although lines are not: 6 to 33 spans 27 characters, the length of
  // `extract_from_valid_manifest`.
  EXPECT_NE(json.out.find(", \"start_col\": 6, \"end_line\": "), std::string::npos);
  EXPECT_TRUE(
      json.out.ends_with(", \"end_col\": 33 }\n"
                         "{ \"type\": \"suite\", \"event\": \"completed\", \"tests\": 1, "
                         "\"benchmarks\": 0, \"total\": 1, "
                         "\"ignored\": 0 }\n"));

  auto junit = run_program(
      kProgram, {"-Z", "unstable-options", "--list", "--format", "junit", "extract"}, kDevBuild);
  // A listing in the junit format is the same plain text as the default one, not XML.
  EXPECT_EQ(junit.out, pretty.out);
}

TEST(CheckProgram, ListingWritesTheLogFileAfterTheWarning) {
  auto dir = bridle::platform::TempDir::create();
  // The test has to stop here on failure, because the next line dereferences `dir`.
  ASSERT_TRUE(dir);
  auto log = dir->path() / "list.log";
  auto run = run_program(kProgram, {"--list", "--logfile", log.string(), "is_same"});
  EXPECT_EQ(run.exit_code, 0);
  // The warning goes to standard output with no line break after it, so the first name continues
  // its line.
  EXPECT_EQ(run.out,
            "warning: `--logfile` is deprecatedis_same_file_literal_path_equality: test\n"
            "is_same_file_nonexistent_pair_returns_false: test\n\n2 tests, 0 benchmarks\n");
  // The log has its own form: "test " before each name, no ": test" after it and no totals.
  EXPECT_EQ(file_text(log),
            "test is_same_file_literal_path_equality\ntest "
            "is_same_file_nonexistent_pair_returns_false\n");
}

TEST(CheckProgram, RunsTheDirectChecks) {
  // Several filters add up, two cases from each making the four expected. A single worker keeps
  // the result lines in a fixed order.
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
  // The match wants a literal T where the duration stands, so it does not depend on how long the
  // run took. The number of filtered-out cases is left open between the two checks.
  EXPECT_TRUE(run.out.ends_with(" filtered out; finished in T\n\n"));
  EXPECT_EQ(run.err, "");
}

// "handoff" is not the full name of a case, so `--exact` selects nothing. A run of no cases still
// counts as passed, with status 0.
TEST(CheckProgram, EverythingFilteredOut) {
  auto run = run_program(kProgram, {"--exact", "handoff"});
  EXPECT_EQ(run.exit_code, 0);
  EXPECT_TRUE(
      run.out.starts_with("\nrunning 0 tests\n\ntest result: ok. 0 passed; 0 failed; 0 ignored; "
                          "0 measured; "));
}

TEST(CheckProgram, OutputErrorEndsWithStatus101) {
  // On Linux every write to `/dev/full` fails with error 28, no space left on the device.
  auto listing = end_to_end::run_with_stdout_to(kProgram, "--list", "/dev/full");
  EXPECT_EQ(listing.exit_code, 101);
  EXPECT_TRUE(listing.err.starts_with("error: io error when listing tests: os error 28"))
      << listing.err;
  // A run that cannot write reports the same "when listing tests" text as a listing does.
  auto run = end_to_end::run_with_stdout_to(kProgram, "extract", "/dev/full");
  EXPECT_EQ(run.exit_code, 101);
  EXPECT_TRUE(run.err.starts_with("error: io error when listing tests: os error 28")) << run.err;
}

// These values are readable text with an unusable meaning, and they end in a panic report.
// Contrast `HARNESS_TEST_THREADS` set to `0` here with the same variable set to bytes that are not
// UTF-8, which gives a plain "error: " line.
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
    // Only the folder is matched, so the place in the harness that panics may move.
    EXPECT_NE(run.err.find("\nthread 'main' (TID) panicked at harness/"), std::string::npos)
        << run.err;
    // The line breaks on both sides make the message fill a whole line, so a longer message that
    // merely contains it does not match.
    EXPECT_NE(run.err.find("\n" + c.message + "\n"), std::string::npos) << run.err;
  }
}

// Bridle's own variables follow one rule: unset and empty are unset, and a
// value that is not UTF-8 text, or not of the variable's form, is an error
// that names both, with status 101, before any case runs.
TEST(CheckProgram, BridlesOwnVariablesFollowOneRule) {
  struct Row {
    end_to_end::Environment environment;
    std::string err;
  };
  const std::string ran_all = "<ran>";
  const Row rows[] = {
      {{{"HARNESS_PARTITION", "\xFF"}},
       "error: HARNESS_PARTITION is not UTF-8 text, should be `hash:K/N`, `slice:K/N` or "
       "`order:K/N` with "
       "1 <= K <= N\n"},
      {{{"HARNESS_CASE_TIMEOUT", "\xFF"}},
       "error: HARNESS_CASE_TIMEOUT is not UTF-8 text, should be a number of seconds such as 2 "
       "or 0.5 (0: no deadline)\n"},
      {{{"HARNESS_RETRIES", "\xFF"}},
       "error: HARNESS_RETRIES is not UTF-8 text, should be a number of tries after the first, up "
       "to 1000000\n"},
      {{{"HARNESS_REPEAT", "\xFF"}},
       "error: HARNESS_REPEAT is not UTF-8 text, should be a number of runs from 1 to 1000000\n"},
      {{{"HARNESS_BACKTRACE", "\xFF"}},
       "error: HARNESS_BACKTRACE is not UTF-8 text, should be `0`, or any other value for on\n"},
      {{{"XML_OUTPUT_FILE", "\xFF"}},
       "error: XML_OUTPUT_FILE is not UTF-8 text, should be a file path\n"},
      {{{"HARNESS_STACK_SIZE", "big"}},
       "error: HARNESS_STACK_SIZE is `big`, should be a number of bytes\n"},
      {{{"HARNESS_REPEAT", "+1"}, {"HARNESS_TEST_THREADS", "+2"}}, ran_all},
      {{{"HARNESS_PARTITION", ""}, {"HARNESS_RETRIES", ""}}, ran_all},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.environment.front().first + "=" + row.environment.front().second);
    auto run = run_program(kProgram, {}, row.environment);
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

/// A run's output with what changes between runs made constant: the
/// position of an abort, the stand-in CLI's path and a seed from the clock.
std::string constant(std::string text) {
  static const std::regex abort_site("panicked at harness/[^:\n]+:[0-9]+:[0-9]+:");
  static const std::regex cli_path("standin at [^']*/zem\\.exe");
  static const std::regex clock_seed("\\(shuffle seed: [0-9]{6,}\\)");
  text = std::regex_replace(text, abort_site, "panicked at harness/SITE:");
  text = std::regex_replace(text, cli_path, "standin at ZEM");
  return std::regex_replace(text, clock_seed, "(shuffle seed: CLOCK)");
}

// The command line's own variables read as their callers have always set
// them: present is set, the empty value included, and a value that is not
// UTF-8 text is as if unset. A bad value aborts as each always has.
TEST(CheckProgram, TheCommandLinesVariablesReadAsCallersSetThem) {
  const std::string not_text = "\xFF";
  const std::string one_case = "--exact";
  const std::string valid_case = "extract_from_valid_manifest";
  const std::string ok =
      "\nrunning 1 test\ntest extract_from_valid_manifest ... ok\n\ntest result: ok. 1 passed; 0 "
      "failed; 0 ignored; 0 measured; 14 filtered out; finished in T\n\n";
  auto seeded = [](std::string seed) {
    return "\nrunning 1 test (shuffle seed: " + seed +
           ")\ntest extract_from_valid_manifest ... ok\n\ntest result: ok. 1 passed; 0 failed; 0 "
           "ignored; 0 measured; 14 filtered out; finished in T\n\n";
  };
  const std::string timed =
      "\nrunning 1 test\ntest extract_from_valid_manifest ... ok <T>\n\ntest result: ok. 1 "
      "passed; 0 failed; 0 ignored; 0 measured; 14 filtered out; finished in T\n\n";
  const std::string over_time =
      "\nrunning 1 test\ntest extract_from_valid_manifest ... FAILED (time limit exceeded) "
      "<T>\n\nfailures (time limit exceeded):\n\nfailures (time limit exceeded):\n    "
      "extract_from_valid_manifest\n\ntest result: FAILED. 0 passed; 1 failed; 0 ignored; 0 "
      "measured; 14 filtered out; finished in T\n\n";
  const std::string failing = "trampoline_forwards_to_new_binary";
  const std::string failure_report =
      "thread 'trampoline_forwards_to_new_binary' (TID) panicked at "
      "handoff_integration/handoff_integration.cpp:LINE:\nexpected 'HANDOFF: trampoline ->' "
      "marker proving exec happened; got stderr='' stdout='zem 0.4.0-standin at ZEM\n'\nnote: "
      "run with `HARNESS_BACKTRACE=1` environment variable to display a backtrace\n";
  const std::string captured =
      "\nrunning 1 test\ntest trampoline_forwards_to_new_binary ... FAILED\n\nfailures:\n\n---- "
      "trampoline_forwards_to_new_binary stdout ----\n\n" +
      failure_report +
      "\n\nfailures:\n    trampoline_forwards_to_new_binary\n\ntest result: FAILED. 0 passed; 1 "
      "failed; 0 ignored; 0 measured; 14 filtered out; finished in T\n\n";
  const std::string not_captured =
      "\nrunning 1 test\ntest trampoline_forwards_to_new_binary ... FAILED\n\nfailures:\n\n"
      "failures:\n    trampoline_forwards_to_new_binary\n\ntest result: FAILED. 0 passed; 1 "
      "failed; 0 ignored; 0 measured; 14 filtered out; finished in T\n\n";
  auto aborted = [](std::string message) {
    return "\nthread 'main' (TID) panicked at harness/SITE:\n" + message +
           "\nnote: run with `HARNESS_BACKTRACE=1` environment variable to display a backtrace\n";
  };
  const std::string no_dev_build =
      "error: the option `Z` is only accepted on a development build (set HARNESS_DEV_BUILD)\n";
  auto no_comma = [](std::string name, std::string value) {
    return "Duration variable " + name +
           " expected to have 2 numbers separated by comma, but got " + value;
  };
  auto not_a_number = [](std::string name, std::string part) {
    return "Duration value in variable " + name + " is expected to be a number, but got " + part;
  };

  struct Row {
    std::string variable;
    std::optional<std::string> value;
    int status;
    std::string out;
    std::string err;
  };
  struct Group {
    std::vector<std::string> arguments;
    bool dev_build;
    bool against_faulty_cli;
    std::vector<Row> rows;
  };
  const std::vector<std::string> unstable = {"-Z", "unstable-options"};
  auto with = [&](std::vector<std::string> arguments, std::string name) {
    arguments.insert(arguments.end(), {one_case, name});
    return arguments;
  };
  std::vector<Group> groups = {
      {with(unstable, valid_case),
       false,
       false,
       {{"HARNESS_DEV_BUILD", std::nullopt, 101, "", no_dev_build},
        {"HARNESS_DEV_BUILD", "", 0, ok, ""},
        {"HARNESS_DEV_BUILD", "0", 0, ok, ""},
        {"HARNESS_DEV_BUILD", "yes", 0, ok, ""},
        {"HARNESS_DEV_BUILD", not_text, 101, "", no_dev_build}}},
      {with({}, failing),
       false,
       true,
       {{"HARNESS_NOCAPTURE", std::nullopt, 101, captured, ""},
        {"HARNESS_NOCAPTURE", "", 101, not_captured, "\n" + failure_report},
        {"HARNESS_NOCAPTURE", "0", 101, captured, ""},
        {"HARNESS_NOCAPTURE", "1", 101, not_captured, "\n" + failure_report},
        {"HARNESS_NOCAPTURE", "off", 101, not_captured, "\n" + failure_report},
        {"HARNESS_NOCAPTURE", not_text, 101, captured, ""}}},
      {with(unstable, valid_case),
       true,
       false,
       {{"HARNESS_SHUFFLE", std::nullopt, 0, ok, ""},
        {"HARNESS_SHUFFLE", "", 0, seeded("CLOCK"), ""},
        {"HARNESS_SHUFFLE", "0", 0, ok, ""},
        {"HARNESS_SHUFFLE", "1", 0, seeded("CLOCK"), ""},
        {"HARNESS_SHUFFLE", "no", 0, seeded("CLOCK"), ""},
        {"HARNESS_SHUFFLE", not_text, 0, ok, ""}}},
      {with(unstable, valid_case),
       true,
       false,
       {{"HARNESS_SHUFFLE_SEED", std::nullopt, 0, ok, ""},
        {"HARNESS_SHUFFLE_SEED", "", 101, "",
         aborted("HARNESS_SHUFFLE_SEED is ``, should be a number.")},
        {"HARNESS_SHUFFLE_SEED", "0", 0, seeded("0"), ""},
        {"HARNESS_SHUFFLE_SEED", "+42", 0, seeded("42"), ""},
        {"HARNESS_SHUFFLE_SEED", "-1", 101, "",
         aborted("HARNESS_SHUFFLE_SEED is `-1`, should be a number.")},
        {"HARNESS_SHUFFLE_SEED", not_text, 0, ok, ""}}},
      {with({}, valid_case),
       false,
       false,
       {{"HARNESS_TEST_THREADS", std::nullopt, 0, ok, ""},
        {"HARNESS_TEST_THREADS", "", 101, "",
         aborted("HARNESS_TEST_THREADS is ``, should be a positive integer.")},
        {"HARNESS_TEST_THREADS", "0", 101, "",
         aborted("HARNESS_TEST_THREADS is `0`, should be a positive integer.")},
        {"HARNESS_TEST_THREADS", "3", 0, ok, ""},
        {"HARNESS_TEST_THREADS", "two", 101, "",
         aborted("HARNESS_TEST_THREADS is `two`, should be a positive integer.")},
        {"HARNESS_TEST_THREADS", not_text, 0, ok, ""}}},
  };
  // The integration thresholds judge this program's cases; the unit and doc
  // ones are read, and stop the harness, all the same.
  for (std::string name : {"HARNESS_TIME_UNIT", "HARNESS_TIME_INTEGRATION", "HARNESS_TIME_DOC"}) {
    const bool judges = name == "HARNESS_TIME_INTEGRATION";
    Group group{with({"-Z", "unstable-options", "--ensure-time"}, valid_case), true, false, {}};
    group.rows = {{name, std::nullopt, 0, timed, ""},
                  {name, "", 101, "", aborted(no_comma(name, ""))},
                  {name, "0", 101, "", aborted(no_comma(name, "0"))},
                  {name, "0,0", judges ? 101 : 0, judges ? over_time : timed, ""},
                  {name, "x,1", 101, "", aborted(not_a_number(name, "x"))},
                  {name, not_text, 0, timed, ""}};
    groups.push_back(std::move(group));
  }

  const std::string faulty_check =
      std::string(CHECK_PROGRAMS_DIR) + "/handoff_integration_against_no_trampoline";
  static const std::regex case_site("handoff_integration\\.cpp:[0-9]+:[0-9]+:");
  for (const Group& group : groups) {
    for (const Row& row : group.rows) {
      SCOPED_TRACE(row.variable + (row.value ? "=`" + *row.value + "`" : " unset"));
      end_to_end::Environment environment;
      if (group.dev_build) environment.emplace_back("HARNESS_DEV_BUILD", "1");
      if (row.value) environment.emplace_back(row.variable, *row.value);
      auto run = run_program(group.against_faulty_cli ? faulty_check : kProgram, group.arguments,
                             environment);
      EXPECT_EQ(run.exit_code, row.status);
      EXPECT_EQ(std::regex_replace(constant(run.out), case_site, "handoff_integration.cpp:LINE:"),
                row.out);
      EXPECT_EQ(std::regex_replace(constant(run.err), case_site, "handoff_integration.cpp:LINE:"),
                row.err);
    }
  }
}

}  // namespace

namespace {

// Every case of the table passes against the stand-in CLI, however many
// workers run them and in whichever format.
TEST(CheckProgram, AllCasesPassWithOneTwoAndEightWorkersAndTerse) {
  // The element type is spelled out because a range-for cannot deduce it from nested braces.
  for (std::vector<std::string> arguments :
       {std::vector<std::string>{"--test-threads", "1"},
        std::vector<std::string>{"--test-threads", "2"},
        std::vector<std::string>{"--test-threads", "8"}, std::vector<std::string>{"-q"}}) {
    auto run = run_program(kProgram, arguments);
    EXPECT_EQ(run.exit_code, 0) << arguments[0] << "\n" << run.out;
    // No filter is given, so the count of filtered-out cases must be 0 as well: all 15 ran.
    EXPECT_NE(run.out.find(
                  "test result: ok. 15 passed; 0 failed; 0 ignored; 0 measured; 0 filtered out;"),
              std::string::npos)
        << run.out;
    EXPECT_EQ(run.err, "");
  }
}

}  // namespace
