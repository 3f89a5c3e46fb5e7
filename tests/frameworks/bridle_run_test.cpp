// `bridle run` on programs of each framework, as a user runs it.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "bridle/platform/process.hpp"
#include "bridle/platform/temp_dir.hpp"

namespace {

using Variables = std::vector<std::pair<std::string, std::string>>;

// How a program built with the address checker (as the sanitizer stage
// builds these) ends on a SIGSEGV: the checker reports it and exits.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool kChecked = true;
constexpr std::string_view kSegvEnding = "it exited with status 1";
#else
constexpr bool kChecked = false;
constexpr std::string_view kSegvEnding = "it was killed by signal 11 (SIGSEGV)";
#endif

struct BridleRun {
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
  if (std::ranges::none_of(variables,
                           [](const auto& set) { return set.first == "XDG_CACHE_HOME"; }))
    variables.emplace_back("XDG_CACHE_HOME", cache_home());
  for (const char* name :
       {"HARNESS_PARTITION", "HARNESS_RETRIES", "HARNESS_CASE_TIMEOUT", "XML_OUTPUT_FILE",
        "TEST_SHARD_INDEX", "TEST_TOTAL_SHARDS", "GTEST_SHARD_INDEX", "GTEST_TOTAL_SHARDS"}) {
    if (std::ranges::none_of(variables, [&](const auto& set) { return set.first == name; }))
      variables.emplace_back(name, "");
  }
  return variables;
}

BridleRun bridle_run(std::vector<std::string> arguments, Variables variables = {}) {
  arguments.insert(arguments.begin(), "run");
  auto output = bridle::platform::run_process({.program = BRIDLE_PATH,
                                               .arguments = std::move(arguments),
                                               .environment = with_defaults(std::move(variables)),
                                               .time_limit = std::chrono::seconds(120)});
  EXPECT_TRUE(output.has_value());
  if (!output) return {};
  // The run's time is the one part that changes.
  static const std::regex kTime("finished in [0-9.]+s");
  return {output->exit_code, std::regex_replace(output->standard_output, kTime, "finished in T"),
          output->standard_error};
}

std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream stream(text);
  for (std::string line; std::getline(stream, line);) lines.push_back(line);
  return lines;
}

std::vector<std::string> sorted_case_lines(const std::string& out) {
  std::vector<std::string> lines;
  for (auto& line : lines_of(out))
    if (line.starts_with("test ") && line.find(" ... ") != std::string::npos) lines.push_back(line);
  std::ranges::sort(lines);
  return lines;
}

/// The text of a section `---- NAME stdout ----` of the report, to the next
/// section or the end of its list.
std::string section(const std::string& out, const std::string& name) {
  const std::string heading = "---- " + name + " stdout ----\n";
  const auto at = out.find(heading);
  if (at == std::string::npos) return "(no section for " + name + ")";
  const auto start = at + heading.size();
  auto end = out.find("\n---- ", start);
  end = std::min(end, out.find("\n\nfailures", start));
  end = std::min(end, out.find("\n\nsuccesses", start));
  return out.substr(start, end == std::string::npos ? std::string::npos : end - start);
}

// One worker runs the batches one after the other, so the whole output is
// fixed: a line per case, each failure with the framework's own account or
// what ended its process, and the summary.
TEST(BridleRun, ReportsEveryCaseOfADoctestProgram) {
  const auto run = bridle_run({DOCTEST_PROGRAM_PATH, "--test-threads", "1", "--slowest", "0"});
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
            "\n---- fails stdout ----\n"
            "note: tests/frameworks/doctest_program.cpp:13: CHECK\n"
            "  1 + 1 == 3\n"
            "  with expansion: 2 == 3\n"
            "---- subcases, one failing stdout ----\n"
            "note: tests/frameworks/doctest_program.cpp:27: CHECK\n"
            "  false\n"
            "  with expansion: false\n"
            "---- aborts stdout ----\n"
            "note: SIGABRT - Abort (abnormal termination) signal\n"
            "---- exits with zero stdout ----\n"
            "note: the case stopped its process: it exited with status 0\n"
            "\nfailures:\n"
            "    aborts\n"
            "    exits with zero\n"
            "    fails\n"
            "    subcases, one failing\n"
            "\ntest result: FAILED. 5 passed; 4 failed; 0 ignored; 0 measured; 0 filtered out; "
            "finished in T\n\n"
            "to run the failed cases again:\n"
            "    bridle run " DOCTEST_PROGRAM_PATH
            " --exact aborts 'exits with zero' fails 'subcases, one failing'\n\n");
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
      "test gtest_program::Plain.Skips ... ignored, tests/frameworks/gtest_program.cpp:13: Skipped",
      "test gtest_program::Some/Numbers.IsSmall/0 ... ok",
      "test gtest_program::Some/Numbers.IsSmall/1 ... ok",
      "test gtest_program::Some/Numbers.IsSmall/2 ... FAILED",
      "test gtest_program::Typed/0.HasSize ... ok",
      "test gtest_program::Typed/1.HasSize ... ok",
  };
  EXPECT_EQ(sorted_case_lines(run.out), expected);
  EXPECT_EQ(section(run.out, "gtest_program::Hostile.Aborts"),
            "note: the case stopped its process: it was killed by signal 6 (SIGABRT)");
  // GoogleTest's account of a failure is in the output the case printed.
  EXPECT_EQ(section(run.out, "gtest_program::Plain.Fails"),
            "tests/frameworks/gtest_program.cpp:11: Failure\n"
            "Expected equality of these values:\n  3\n  1 + 1\n    Which is: 2\none and one\n");
  EXPECT_NE(run.out.find("test result: FAILED. 15 passed; 14 failed; 1 ignored;"),
            std::string::npos);
}

TEST(BridleRun, EndsWithZeroWhenEveryCasePassed) {
  const auto run = bridle_run({PASSING_PROGRAM_PATH, "--test-threads", "1", "--slowest", "0"});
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
  EXPECT_EQ(missing.err, "error: /nonexistent/program names no program: no such file\n");
}

TEST(BridleRun, GivesTheHarnessHelpForPrograms) {
  const auto run = bridle_run({"--help"});
  EXPECT_EQ(run.status, 0);
  EXPECT_TRUE(
      run.out.starts_with("Usage: bridle run [OPTIONS] PROGRAM... [FILTERS...]\n\n"
                          "Options:\n        --include-ignored \n"))
      << run.out;
}

TEST(BridleRun, RejectsBadThreadCounts) {
  const std::pair<std::string, std::string> rows[] = {
      {"--test-threads=0", "error: argument for --test-threads must not be 0\n"},
      {"--test-threads=many",
       "error: argument for --test-threads must be a number > 0 (error: invalid digit found in "
       "string)\n"}};
  for (const auto& [threads, message] : rows) {
    const auto run = bridle_run({PASSING_PROGRAM_PATH, threads});
    EXPECT_EQ(run.status, 101) << threads;
    EXPECT_EQ(run.err, message) << threads;
  }
}

// Free arguments that name no file filter the cases by name, before or
// after the program, as a Bridle program's own do; --list lists them.
TEST(BridleRun, SelectsCasesAsBridleProgramsDo) {
  struct Row {
    std::vector<std::string> arguments;
    std::string listing;
  };
  const Row rows[] = {
      {{DOCTEST_PROGRAM_PATH, "--list", "fails"},
       "fails: test\nfails: test\n\n2 tests, 0 benchmarks\n"},
      {{"--list", "--exact", "in a suite", DOCTEST_PROGRAM_PATH},
       "in a suite: test\n\n1 test, 0 benchmarks\n"},
      {{"--list", DOCTEST_PROGRAM_PATH, "on", "--skip", "fail"},
       "prints on both streams: test\n\n1 test, 0 benchmarks\n"},
      {{"--list", GTEST_PROGRAM_PATH, "Some/"},
       "Some/Numbers.IsSmall/0: test\nSome/Numbers.IsSmall/1: test\nSome/Numbers.IsSmall/2: "
       "test\n\n3 tests, 0 benchmarks\n"},
  };
  for (const auto& row : rows) {
    const auto run = bridle_run(row.arguments);
    EXPECT_EQ(run.status, 0) << row.arguments.back();
    EXPECT_EQ(run.out, row.listing) << row.arguments.back();
  }
  // Only the selected cases run; the others count as filtered out.
  const auto run = bridle_run({CATCH2_PROGRAM_PATH, "sections", "--test-threads", "1"});
  EXPECT_EQ(sorted_case_lines(run.out),
            std::vector<std::string>{"test sections, one failing ... FAILED"});
  EXPECT_NE(run.out.find("0 passed; 1 failed; 0 ignored; 0 measured; 8 filtered out"),
            std::string::npos);
}

/// The names --list gives, in order.
std::vector<std::string> listed_names(const std::string& out) {
  std::vector<std::string> names;
  for (const auto& line : lines_of(out))
    if (line.ends_with(": test")) names.push_back(line.substr(0, line.size() - 6));
  return names;
}

// Each shard of a run split across machines lists its own cases, and the
// shards together list every case once.
TEST(BridleRun, ShardsAsTheTestRunnerAsks) {
  const auto whole = listed_names(bridle_run({GTEST_PROGRAM_PATH, "--list"}).out);
  ASSERT_EQ(whole.size(), 12u);
  const std::vector<std::vector<Variables>> schemes = {
      {{{"HARNESS_PARTITION", "slice:1/2"}}, {{"HARNESS_PARTITION", "slice:2/2"}}},
      {{{"TEST_TOTAL_SHARDS", "3"}, {"TEST_SHARD_INDEX", "0"}},
       {{"TEST_TOTAL_SHARDS", "3"}, {"TEST_SHARD_INDEX", "1"}},
       {{"TEST_TOTAL_SHARDS", "3"}, {"TEST_SHARD_INDEX", "2"}}},
      {{{"GTEST_TOTAL_SHARDS", "2"}, {"GTEST_SHARD_INDEX", "0"}},
       {{"GTEST_TOTAL_SHARDS", "2"}, {"GTEST_SHARD_INDEX", "1"}}},
  };
  for (const auto& shards : schemes) {
    std::multiset<std::string> together;
    for (const auto& shard : shards) {
      const auto names = listed_names(bridle_run({GTEST_PROGRAM_PATH, "--list"}, shard).out);
      EXPECT_LT(names.size(), whole.size()) << shard.front().first;
      together.insert(names.begin(), names.end());
    }
    EXPECT_EQ(together, std::multiset<std::string>(whole.begin(), whole.end()))
        << shards.front().front().first;
  }
  // A shard runs its cases, and only them.
  const auto run =
      bridle_run({GTEST_PROGRAM_PATH, "--test-threads", "2"}, {{"HARNESS_PARTITION", "slice:1/2"}});
  const auto listed = listed_names(
      bridle_run({GTEST_PROGRAM_PATH, "--list"}, {{"HARNESS_PARTITION", "slice:1/2"}}).out);
  EXPECT_EQ(sorted_case_lines(run.out).size(), listed.size());
}

/// The names of the case lines, in the order the report gives them.
std::vector<std::string> case_order(const std::string& out) {
  std::vector<std::string> names;
  for (const auto& line : lines_of(out))
    if (line.starts_with("test ") && line.find(" ... ") != std::string::npos)
      names.push_back(line.substr(5, line.find(" ... ") - 5));
  return names;
}

// A shuffled run starts its batches in an order the seed decides, the same
// for the same seed, and still runs every case once.
TEST(BridleRun, ShufflesTheOrderOfBatches) {
  auto shuffled = [](const std::string& seed) {
    return case_order(bridle_run({GTEST_PROGRAM_PATH, "-Z", "unstable-options", "--shuffle-seed",
                                  seed, "--test-threads", "1"},
                                 {{"HARNESS_DEV_BUILD", "1"}})
                          .out);
  };
  auto in_order = case_order(bridle_run({GTEST_PROGRAM_PATH, "--test-threads", "1"}).out);
  ASSERT_EQ(in_order.size(), 12u);
  std::set<std::vector<std::string>> orders;
  for (const char* seed : {"1", "2", "3", "4", "5"}) {
    auto order = shuffled(seed);
    EXPECT_EQ(shuffled(seed), order) << seed;
    orders.insert(order);
    std::ranges::sort(order);
    auto sorted = in_order;
    std::ranges::sort(sorted);
    EXPECT_EQ(order, sorted) << seed;
  }
  EXPECT_GT(orders.size(), 1u);
}

// A case that fails and then passes when it runs again is flaky; one that
// fails every try fails.
TEST(BridleRun, RetriesFailedCases) {
  auto directory = bridle::platform::TempDir::create();
  ASSERT_TRUE(directory.has_value());
  const auto mark = (directory->path() / "mark").string();
  const auto run = bridle_run({FLAKY_DOCTEST_PATH, "--test-threads", "1"},
                              {{"HARNESS_RETRIES", "2"}, {"FLAKY_MARK", mark}});
  EXPECT_EQ(run.status, 101);
  EXPECT_EQ(sorted_case_lines(run.out),
            (std::vector<std::string>{"test always fails ... FAILED (try 3 of 3)",
                                      "test always fails ... failed, runs again (try 1 of 3)",
                                      "test always fails ... failed, runs again (try 2 of 3)",
                                      "test flaky ... failed, runs again (try 1 of 3)",
                                      "test flaky ... ok (flaky: passed on try 2 of 3)",
                                      "test steady ... ok"}));
  EXPECT_NE(run.out.find("test result: FAILED. 2 passed; 1 failed; 0 ignored; 0 measured; 0 "
                         "filtered out; 1 flaky; finished in T"),
            std::string::npos)
      << run.out;
}

// --fail-fast reports nothing after the first failure and ends the batch
// processes still running.
TEST(BridleRun, StopsAtTheFirstFailureWithFailFast) {
  const auto run = bridle_run(
      {DOCTEST_PROGRAM_PATH, "--fail-fast", "-Z", "unstable-options", "--test-threads", "1"},
      {{"HARNESS_DEV_BUILD", "1"}});
  EXPECT_EQ(run.status, 101);
  EXPECT_EQ(sorted_case_lines(run.out),
            (std::vector<std::string>{"test fails ... FAILED", "test passes ... ok"}));
}

TEST(BridleRun, ReportsInEachFormat) {
  const auto terse = bridle_run({PASSING_PROGRAM_PATH, "--format", "terse", "--slowest", "0"});
  EXPECT_EQ(terse.out,
            "\nrunning 2 tests\n..\ntest result: ok. 2 passed; 0 failed; 0 ignored; 0 measured; "
            "0 filtered out; finished in T\n\n");
  const Variables development = {{"HARNESS_DEV_BUILD", "1"}};
  const auto junit = bridle_run(
      {PASSING_PROGRAM_PATH, "--format", "junit", "-Z", "unstable-options", "--test-threads", "1"},
      development);
  EXPECT_EQ(junit.out,
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?><testsuites><testsuite name=\"test\" "
            "package=\"test\" id=\"0\" errors=\"0\" failures=\"0\" tests=\"2\" skipped=\"0\" >"
            "<testcase classname=\"root\" name=\"one\" time=\"0\"/><testcase classname=\"root\" "
            "name=\"two\" time=\"0\"/><system-out/><system-err/></testsuite></testsuites>\n");
  const auto json = bridle_run(
      {PASSING_PROGRAM_PATH, "--format", "json", "-Z", "unstable-options", "--test-threads", "1"},
      development);
  const auto events = lines_of(json.out);
  ASSERT_EQ(events.size(), 6u) << json.out;
  EXPECT_EQ(std::vector(events.begin(), events.begin() + 5),
            (std::vector<std::string>{
                "{ \"type\": \"suite\", \"event\": \"started\", \"test_count\": 2 }",
                "{ \"type\": \"test\", \"event\": \"started\", \"name\": \"one\" }",
                "{ \"type\": \"test\", \"name\": \"one\", \"event\": \"ok\" }",
                "{ \"type\": \"test\", \"event\": \"started\", \"name\": \"two\" }",
                "{ \"type\": \"test\", \"name\": \"two\", \"event\": \"ok\" }"}));
}

/// Each `<testcase>` of a JUnit document as `classname name file:line
/// verdict`, sorted.
std::vector<std::string> testcases(const std::string& document) {
  static const std::regex kCase("<testcase ([^>]*?)(/?)>");
  auto attribute = [](const std::string& attributes, const std::string& name) {
    std::smatch found;
    const std::regex pattern(" " + name + "=\"([^\"]*)\"");
    const std::string spaced = " " + attributes;
    return std::regex_search(spaced, found, pattern) ? found[1].str() : std::string{};
  };
  std::vector<std::string> cases;
  for (auto it = std::sregex_iterator(document.begin(), document.end(), kCase);
       it != std::sregex_iterator(); ++it) {
    const std::string attributes = (*it)[1];
    std::string verdict = "passed";
    if ((*it)[2].str().empty()) {
      const auto body_start = static_cast<std::size_t>(it->position() + it->length());
      const auto body =
          document.substr(body_start, document.find("</testcase>", body_start) - body_start);
      if (body.find("<failure") != std::string::npos) verdict = "failed";
      if (body.find("<skipped") != std::string::npos) verdict = "skipped";
    }
    cases.push_back(attribute(attributes, "classname") + " " + attribute(attributes, "name") + " " +
                    attribute(attributes, "file") + ":" + attribute(attributes, "line") + " " +
                    verdict);
  }
  std::ranges::sort(cases);
  return cases;
}

std::string read_file(const std::filesystem::path& path) {
  std::ifstream file(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(file), {}};
}

// The run's JUnit document files each case as GoogleTest's own does: its
// name, its suite, its position and its verdict.
TEST(BridleRun, WritesTheJUnitDocumentAsGoogleTestDoes) {
  auto directory = bridle::platform::TempDir::create();
  ASSERT_TRUE(directory.has_value());
  const auto ours = directory->path() / "bridle.xml";
  const auto theirs = directory->path() / "gtest.xml";
  const auto run = bridle_run({GTEST_PROGRAM_PATH, "--skip", "Hostile", "--test-threads", "2"},
                              {{"XML_OUTPUT_FILE", ours.string()}});
  EXPECT_EQ(run.status, 101);
  auto own = bridle::platform::run_process(
      {.program = GTEST_PROGRAM_PATH,
       .arguments = {"--gtest_filter=-Hostile.*", "--gtest_output=xml:" + theirs.string()},
       .environment = {},
       .time_limit = std::chrono::seconds(60)});
  ASSERT_TRUE(own.has_value());
  const auto expected = testcases(read_file(theirs));
  ASSERT_EQ(expected.size(), 10u);
  EXPECT_EQ(testcases(read_file(ours)), expected);
  // A failure's message is the first line of GoogleTest's account.
  EXPECT_NE(read_file(ours).find("<failure message=\"tests/frameworks/gtest_program.cpp:11: "
                                 "Failure\" type=\"assert\"/>"),
            std::string::npos);
}

/// The unescaped text of an XML attribute.
std::string unescaped(std::string text) {
  const std::pair<std::string, std::string> entities[] = {
      {"&quot;", "\""}, {"&apos;", "'"}, {"&lt;", "<"}, {"&gt;", ">"}, {"&amp;", "&"}};
  for (const auto& [entity, character] : entities) {
    for (auto at = text.find(entity); at != std::string::npos; at = text.find(entity, at + 1))
      text.replace(at, entity.size(), character);
  }
  return text;
}

/// Each test case of a JUnit document with its verdict: a framework's own
/// document gives each doctest subcase and Catch2 section as `case/part`,
/// and the case failed when any of its parts did.
std::map<std::string, std::string> case_verdicts(const std::string& document) {
  std::map<std::string, std::string> verdicts;
  for (const auto& line : testcases(document)) {
    // `classname name file:line verdict`; the name may hold spaces, never
    // a colon here.
    const auto verdict = line.substr(line.rfind(' ') + 1);
    std::string rest = line.substr(line.find(' ') + 1);
    rest = rest.substr(0, rest.rfind(' '));
    rest = rest.substr(0, rest.rfind(' '));
    const std::string name = unescaped(rest.substr(0, rest.find('/')));
    auto& known = verdicts[name];
    if (known.empty() || verdict == "failed") known = verdict;
  }
  return verdicts;
}

// Each case's verdict in the run's JUnit document is the one the
// framework's own JUnit reporter gives it (the cases that end their process
// left out: the framework's own run would end there).
TEST(BridleRun, GivesEachCaseTheVerdictOfTheFrameworksOwnReport) {
  auto directory = bridle::platform::TempDir::create();
  ASSERT_TRUE(directory.has_value());
  struct Row {
    const char* program;
    std::vector<std::string> own_arguments;
  };
  const Row rows[] = {
      {DOCTEST_PROGRAM_PATH, {"--dt-reporters=junit", "--dt-test-suite-exclude=hostile"}},
      {CATCH2_PROGRAM_PATH, {"-r", "junit", "~[hostile]~[.]"}},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.program);
    const auto ours = directory->path() / "bridle.xml";
    bridle_run({row.program, "--skip", "aborts", "--skip", "exits with zero"},
               {{"XML_OUTPUT_FILE", ours.string()}});
    auto own = bridle::platform::run_process({.program = row.program,
                                              .arguments = row.own_arguments,
                                              .environment = {},
                                              .time_limit = std::chrono::seconds(60)});
    ASSERT_TRUE(own.has_value());
    const auto expected = case_verdicts(own->standard_output);
    ASSERT_GE(expected.size(), 6u) << own->standard_output;
    EXPECT_EQ(case_verdicts(read_file(ours)), expected);
  }
}

struct HostileProgram {
  const char* path;
  std::string passes_first, prints, crashes, hangs, leaves_a_child, passes_last;
};

const HostileProgram kHostile[] = {
    {HOSTILE_GTEST_PATH, "Hostile.PassesFirst", "Hostile.PrintsOnBothStreams", "Hostile.Crashes",
     "Hostile.Hangs", "Hostile.LeavesAChild", "Hostile.PassesLast"},
    {HOSTILE_DOCTEST_PATH, "passes first", "prints on both streams", "crashes", "hangs",
     "leaves a child", "passes last"},
    {HOSTILE_CATCH2_PATH, "passes first", "prints on both streams", "crashes", "hangs",
     "leaves a child", "passes last"},
};

/// Whether the process runs: a zombie that no one reaps (the reaper of
/// orphans in a container may not) has ended.
bool runs(unsigned long pid) {
  const std::string stat = read_file("/proc/" + std::to_string(pid) + "/stat");
  const auto after_name = stat.rfind(") ");
  if (after_name == std::string::npos) return false;
  const char state = stat[after_name + 2];
  return state != 'Z' && state != 'X';
}

/// The value after `key ` on a line of the text.
std::string noted(const std::string& text, const std::string& key) {
  for (const auto& line : lines_of(text))
    if (line.starts_with(key + " ")) return line.substr(key.size() + 1);
  return {};
}

/// A case's section less what its process printed as it started. doctest
/// and Catch2 report to a file, read beside the pipes the process writes
/// on: what it prints before its first case may be told with that case.
std::string without_start_noise(std::string text) {
  static const std::string kNoise = "noise on standard error\n";
  for (std::size_t at; (at = text.find(kNoise)) != std::string::npos;)
    text.erase(at, kNoise.size());
  return text;
}

// A crash and a hang in the middle of a batch each cost their own case only,
// with what the case printed; the other cases of the batch pass in new
// processes, each in a directory of its own that is gone after the run, as
// is every process a case left.
TEST(BridleRun, SupervisesBatchesOfHostilePrograms) {
  for (const auto& program : kHostile) {
    SCOPED_TRACE(program.path);
    // A deadline that a loaded machine's ordinary case never meets.
    const auto run = bridle_run({program.path, "--test-threads", "1", "--show-output"},
                                {{"HARNESS_CASE_TIMEOUT", "5"}});
    EXPECT_EQ(run.status, 101);
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(sorted_case_lines(run.out),
              (std::vector<std::string>{
                  "test " + program.crashes + " ... FAILED",
                  "test " + program.hangs + " ... FAILED (time limit exceeded)",
                  "test " + program.leaves_a_child + " ... ok",
                  "test " + program.passes_first + " ... ok",
                  "test " + program.passes_last + " ... ok",
                  "test " + program.prints + " ... ok",
              }));
    const auto own = [&](const std::string& name) {
      return without_start_noise(section(run.out, name));
    };
    EXPECT_EQ(own(program.prints), "to standard output\nto standard error\n");
    EXPECT_TRUE(own(program.crashes).starts_with("about to crash\n")) << own(program.crashes);
    EXPECT_EQ(own(program.hangs), "about to hang\n");
    const std::string where = own(program.leaves_a_child);
    const auto child = std::stoul("0" + noted(where, "child"));
    EXPECT_GT(child, 0u) << where;
    EXPECT_FALSE(runs(child));
    const std::filesystem::path cwd = noted(where, "cwd");
    const std::filesystem::path tmp = noted(where, "tmp");
    EXPECT_NE(cwd, std::filesystem::current_path());
    EXPECT_FALSE(tmp.empty());
    EXPECT_NE(cwd, tmp);
    EXPECT_FALSE(std::filesystem::exists(cwd)) << cwd;
    EXPECT_FALSE(std::filesystem::exists(tmp)) << tmp;
  }
}

// The JUnit document tells what ended a case's process.
TEST(BridleRun, FilesHowAProcessEndedInTheJUnitDocument) {
  auto directory = bridle::platform::TempDir::create();
  ASSERT_TRUE(directory.has_value());
  const auto document = directory->path() / "run.xml";
  const auto run =
      bridle_run({HOSTILE_GTEST_PATH, "Crashes", "Hangs", "--test-threads", "1"},
                 {{"HARNESS_CASE_TIMEOUT", "1"}, {"XML_OUTPUT_FILE", document.string()}});
  EXPECT_EQ(run.status, 101);
  const std::string written = read_file(document);
  EXPECT_NE(written.find("name=\"Crashes\""), std::string::npos) << written;
  EXPECT_NE(written.find("<failure message=\"the case stopped its process: " +
                         std::string{kSegvEnding} + "\" type=\"assert\"/>"),
            std::string::npos)
      << written;
  EXPECT_NE(written.find("<failure message=\"the case stopped its process: it ran past its "
                         "deadline of 1s (HARNESS_CASE_TIMEOUT) and was killed\" "
                         "type=\"timeout\"/>"),
            std::string::npos)
      << written;
}

// A process that crashes after its last case has passed fails the run,
// and says so, though every case passed.
TEST(BridleRun, FailsARunWhoseProcessCrashedAfterItsCases) {
  const auto run = bridle_run({CRASH_AT_END_GTEST_PATH, "--test-threads", "1"});
  EXPECT_EQ(run.status, 101);
  EXPECT_EQ(sorted_case_lines(run.out),
            (std::vector<std::string>{"test CrashesAtTheEnd.First ... ok",
                                      "test CrashesAtTheEnd.Second ... ok"}));
  const std::string said = "error: a process of crash_at_end_gtest ended badly after its cases: " +
                           std::string{kSegvEnding} +
                           ", having printed after its last case:\ncleaning up\n";
  // The address checker adds its own report.
  if (kChecked) {
    EXPECT_TRUE(run.err.starts_with(said)) << run.err;
  } else {
    EXPECT_EQ(run.err, said);
  }
}

// SIGTERM or Ctrl+C ends the run and leaves nothing behind: the batch
// process and its directory are gone once `bridle` has ended.
TEST(BridleRun, LeavesNothingBehindWhenEndedBySignal) {
  for (int signal : {SIGTERM, SIGINT}) {
    SCOPED_TRACE(signal);
    auto directory = bridle::platform::TempDir::create();
    ASSERT_TRUE(directory.has_value());
    const auto note = directory->path() / "note";
    const pid_t bridle = ::fork();
    if (bridle == 0) {
      ::setenv("HOSTILE_NOTE", note.c_str(), 1);
      ::unsetenv("HARNESS_CASE_TIMEOUT");
      ::execl(BRIDLE_PATH, BRIDLE_PATH, "run", HOSTILE_DOCTEST_PATH, "hangs",
              static_cast<char*>(nullptr));
      ::_exit(127);
    }
    const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!std::filesystem::exists(note) && std::chrono::steady_clock::now() < give_up)
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    ASSERT_TRUE(std::filesystem::exists(note));
    const auto lines = lines_of(read_file(note));
    ASSERT_EQ(lines.size(), 2u);
    ASSERT_TRUE(runs(std::stoul(lines[0])));
    ::kill(bridle, signal);
    int status = 0;
    ASSERT_EQ(::waitpid(bridle, &status, 0), bridle);
    EXPECT_FALSE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_FALSE(runs(std::stoul(lines[0])));
    EXPECT_FALSE(std::filesystem::exists(lines[1])) << lines[1];
  }
}

// GoogleTest's disabled cases are ignored cases: told as such by default,
// and run, with their own verdicts, when the run asks for ignored cases.
TEST(BridleRun, RunsDisabledGoogleTestCasesWhenAsked) {
  struct Row {
    std::vector<std::string> options;
    int status;
    std::vector<std::string> lines;
  };
  const std::vector<Row> rows = {
      {{},
       0,
       {"test DISABLED_Suite.PassesWhenRun ... ignored",
        "test Plain.DISABLED_FailsWhenRun ... ignored", "test Plain.Runs ... ok"}},
      {{"--ignored"},
       101,
       {"test DISABLED_Suite.PassesWhenRun ... ok", "test Plain.DISABLED_FailsWhenRun ... FAILED"}},
      {{"--include-ignored"},
       101,
       {"test DISABLED_Suite.PassesWhenRun ... ok", "test Plain.DISABLED_FailsWhenRun ... FAILED",
        "test Plain.Runs ... ok"}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.options.empty() ? "by default" : row.options.front());
    std::vector<std::string> arguments = {DISABLED_GTEST_PATH, "--slowest", "0"};
    arguments.insert(arguments.end(), row.options.begin(), row.options.end());
    const auto run = bridle_run(arguments);
    EXPECT_EQ(run.status, row.status) << run.out << run.err;
    EXPECT_EQ(sorted_case_lines(run.out), row.lines);
    if (row.status != 0) {
      EXPECT_NE(run.out.find("ran, as asked"), std::string::npos) << run.out;
    }
  }
}

}  // namespace
