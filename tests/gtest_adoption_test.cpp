// GoogleTest suites built unchanged against the adoption: the same cases
// and verdicts as their native build, GoogleTest's own failure texts, and
// every kind of case a suite may hold.
#include <gtest/gtest.h>
#include <libxml/parser.h>
#include <libxml/tree.h>

#include <filesystem>
#include <map>
#include <nlohmann/json.hpp>
#include <random>
#include <regex>
#include <span>
#include <sstream>
#include <string>
#include <vector>

#include "tests/program_run.hpp"

namespace {

using end_to_end::file_text;
using end_to_end::run_program;
using end_to_end::run_program_as_is;

/// A run of an adopted program with Bridle's unstable options allowed, as
/// an adopted program spells them.
end_to_end::ProgramRun adopted_unstable_run(const std::string& program,
                                            std::vector<std::string> arguments,
                                            end_to_end::Environment environment = {}) {
  arguments.insert(arguments.begin(), "--bridle_unstable_options");
  environment.emplace_back("HARNESS_DEV_BUILD", "1");
  return run_program(program, std::move(arguments), std::move(environment));
}

/// A test's verdict as a JUnit document tells it, by "classname.name".
struct JunitCase {
  // Stays false for a case the document reports as skipped, because collect() looks only at
  // failure and system-out elements. A skipped case and a passing one therefore have the same
  // verdict here.
  bool failed = false;
  /// The failure messages the document gives, one per failure.
  std::vector<std::string> failures;
  /// The case's captured output.
  std::string output;
};

// Copies the attribute into a std::string. xmlGetProp hands over memory that libxml2 allocated, so
// the copy has to be made before xmlFree releases it.
std::string attribute(xmlNode* node, const char* name) {
  xmlChar* value = xmlGetProp(node, reinterpret_cast<const xmlChar*>(name));
  // xmlGetProp gives null for an absent attribute, and a std::string must not be built from null.
  // An absent attribute and an empty one both read as an empty string.
  if (value == nullptr) return {};
  std::string text(reinterpret_cast<const char*>(value));
  xmlFree(value);
  return text;
}

// Joins the text of the node and its descendants, CDATA sections included. As in attribute(),
// libxml2 allocates the text, and it is released here after the copy.
std::string content(xmlNode* node) {
  xmlChar* value = xmlNodeGetContent(node);
  std::string text(reinterpret_cast<const char*>(value));
  xmlFree(value);
  return text;
}

// Fills `cases` from `node` and the siblings after it. Elements other than testcase are searched
// recursively, so it makes no difference how many levels of testsuites and testsuite elements
// enclose a case. A null node, as from an element without children, ends the walk at once.
void collect(xmlNode* node, std::map<std::string, JunitCase>& cases) {
  for (; node != nullptr; node = node->next) {
    // libxml2 keeps the line breaks and indentation between elements as text nodes, which carry no
    // case.
    if (node->type != XML_ELEMENT_NODE) continue;
    std::string element(reinterpret_cast<const char*>(node->name));
    if (element != "testcase") {
      collect(node->children, cases);
      continue;
    }
    // A testcase with classname "FactorialTest" and name "Negative" gets the key
    // "FactorialTest.Negative". operator[] creates the entry even when the testcase has no
    // children, which is how a passing case gets into the map. If a key occurs twice, both
    // testcases add to the same entry, and one failure among them marks it failed.
    JunitCase& found = cases[attribute(node, "classname") + "." + attribute(node, "name")];
    for (xmlNode* child = node->children; child != nullptr; child = child->next) {
      if (child->type != XML_ELEMENT_NODE) continue;
      std::string part(reinterpret_cast<const char*>(child->name));
      if (part == "failure") {
        found.failed = true;
        // A case may hold several failure elements, because non-fatal checks let the body go on.
        // Their messages are kept in document order.
        found.failures.push_back(attribute(child, "message"));
      }
      // Appended rather than assigned, so that several system-out elements of one case add up.
      if (part == "system-out") found.output += content(child);
    }
  }
}

// Reads one JUnit report into a map by case name. A text that does not parse gives an empty map
// instead of an error, and two empty maps compare equal. The tests that compare two reports
// therefore also check a number that empty maps cannot reach.
std::map<std::string, JunitCase> junit_cases(const std::filesystem::path& path) {
  const std::string text = file_text(path);
  // XML_PARSE_NONET keeps the parser from fetching anything over the network. "report.xml" is no
  // file to open but the name the parser uses for this in-memory document.
  xmlDoc* document = xmlReadMemory(text.data(), static_cast<int>(text.size()), "report.xml",
                                   nullptr, XML_PARSE_NONET);
  std::map<std::string, JunitCase> cases;
  if (document == nullptr) return cases;
  // The map holds copies of the strings, so the document can be freed as soon as collect()
  // returns.
  collect(xmlDocGetRootElement(document), cases);
  xmlFreeDoc(document);
  return cases;
}

/// A report file of this test's own: tests run at once (ctest -j) must not
/// write each other's.
std::filesystem::path report_path(const std::string& name) {
  // Two random numbers joined as digits make a clash between processes running at the same time
  // very unlikely. The name "native" gives a file such as native-123456.xml in the temporary
  // folder.
  std::random_device random;
  return std::filesystem::temp_directory_path() /
         (name + "-" + std::to_string(random()) + std::to_string(random()) + ".xml");
}

/// Runs the native and the adopted build of one suite, each writing its
/// JUnit document, and reads both back.
std::pair<std::map<std::string, JunitCase>, std::map<std::string, JunitCase>> both_reports(
    const std::string& native, const std::string& adopted, int expected_status) {
  const auto native_report = report_path("native");
  const auto adopted_report = report_path("adopted");
  auto native_run = run_program_as_is(native, {"--gtest_output=xml:" + native_report.string()});
  auto adopted_run = run_program_as_is(adopted, {"--gtest_output=xml:" + adopted_report.string()});
  EXPECT_EQ(native_run.exit_code, expected_status) << native_run.out;
  EXPECT_EQ(adopted_run.exit_code, expected_status) << adopted_run.out;
  auto reports = std::make_pair(junit_cases(native_report), junit_cases(adopted_report));
  std::filesystem::remove(native_report);
  std::filesystem::remove(adopted_report);
  return reports;
}

// Reduces a report to name and verdict, so that two builds can be compared without their texts and
// output. Comparing the maps also compares the sets of names: a case present in one build only
// makes them unequal.
std::map<std::string, bool> verdicts(const std::map<std::string, JunitCase>& cases) {
  std::map<std::string, bool> failed;
  for (const auto& [name, found] : cases) failed[name] = found.failed;
  return failed;
}

TEST(AdoptedSamples, SameCasesAndVerdictsAsTheNativeBuild) {
  auto [native, adopted] = both_reports(NATIVE_SAMPLES_PATH, ADOPTED_SAMPLES_PATH, 0);
  // A fixed count, because the comparison below would also hold for two empty reports. It has to
  // change when cases are added to the samples or taken away.
  EXPECT_EQ(native.size(), 48u);
  EXPECT_EQ(verdicts(adopted), verdicts(native));
}

TEST(AdoptedSamples, AWrongIsPrimeFailsTheSameCasesWithGoogleTestsTexts) {
  auto [native, adopted] = both_reports(NATIVE_FAULTY_SAMPLES_PATH, ADOPTED_FAULTY_SAMPLES_PATH, 1);
  EXPECT_EQ(verdicts(adopted), verdicts(native));
  std::size_t failures = 0;
  for (const auto& [name, found] : native) {
    for (const std::string& failure : found.failures) {
      ++failures;
      // The native document gives "file:line", a line break and the text;
      // the adopted case printed "file:line: Failure", as GoogleTest's
      // console does, and the same text.
      const std::size_t line_end = failure.find('\n');
      const std::string printed =
          failure.substr(0, line_end) + ": Failure" + failure.substr(line_end) + "\n";
      EXPECT_NE(adopted.at(name).output.find(printed), std::string::npos)
          << name << "\nnative:\n"
          << printed << "\nadopted:\n"
          << adopted.at(name).output;
    }
  }
  EXPECT_GE(failures, 4u);
}

/// A listing without GoogleTest's main's first line, and with the addresses
/// that sample 7's parameters print made constant.
std::string comparable_listing(std::string listing) {
  const std::string banner = "Running main() from ./googletest/src/gtest_main.cc\n";
  // Removed only at the very start, so a listing without this line passes through unchanged and
  // both builds can go through the same function.
  if (listing.starts_with(banner)) listing.erase(0, banner.size());
  return std::regex_replace(listing, std::regex("0x[0-9a-f]+"), "ADDRESS");
}

TEST(AdoptedSamples, ListAsGoogleTestLists) {
  auto native = run_program_as_is(NATIVE_SAMPLES_PATH, {"--gtest_list_tests"});
  auto adopted = run_program_as_is(ADOPTED_SAMPLES_PATH, {"--gtest_list_tests"});
  EXPECT_EQ(adopted.exit_code, 0);
  EXPECT_EQ(comparable_listing(adopted.out), comparable_listing(native.out));
  // The filter is matched against the full "Suite.Case" name, and the patterns after the minus
  // sign take names away again. `*Factorial*` therefore selects by the suite's name in
  // FactorialTest and by the case's name in IntegerFunctionTest, and `*Zero*` then drops matching
  // names.
  auto filtered = run_program_as_is(ADOPTED_SAMPLES_PATH,
                                    {"--gtest_list_tests", "--gtest_filter=*Factorial*:-*Zero*"});
  EXPECT_EQ(filtered.out,
            "FactorialTest.\n  Negative\n  Positive\nIntegerFunctionTest.\n  Factorial\n");
}

/// Each own case's event and a text its output must hold.
struct Expected {
  std::string name;
  std::string event;
  std::string output;
};

/// The JSON report's result events of a run, by case name.
std::map<std::string, nlohmann::json> result_events(const std::string& out) {
  std::map<std::string, nlohmann::json> events;
  std::istringstream lines(out);
  for (std::string line; std::getline(lines, line);) {
    // With exceptions switched off, a line that is not JSON gives a discarded value, for which
    // is_object() is false. Other text among the report's lines is skipped this way.
    auto event = nlohmann::json::parse(line, nullptr, false);
    // is_object() has to come first, because value() throws for anything but an object. Leaving
    // out "started" keeps the event that ended the case, such as "ok", "failed" or "ignored".
    if (event.is_object() && event.value("type", "") == "test" && event.contains("name") &&
        event.value("event", "") != "started") {
      // A later result of the same name replaces an earlier one.
      events[event["name"]] = event;
    }
  }
  return events;
}

/// Checks each row against the run's result events: the case ended with
/// its event, and what it printed, then what the harness says of its end,
/// holds its text.
void expect_rows(const std::map<std::string, nlohmann::json>& events,
                 std::span<const Expected> rows, const std::string& report) {
  for (const Expected& row : rows) {
    auto found = events.find(row.name);
    // A missing case ends this helper, so the rows after it go unchecked, but the calling test
    // continues. The fatal check is possible here because the function returns void.
    ASSERT_NE(found, events.end()) << row.name << "\n" << report;
    const nlohmann::json& event = found->second;
    EXPECT_EQ(event.value("event", ""), row.event) << row.name;
    // A field that is absent counts as empty. The two are joined because an expected text may be
    // in either: a check's failure is printed by the case, while a crash or a timeout is reported
    // from outside it.
    const std::string said = event.value("stdout", "") + event.value("message", "");
    EXPECT_NE(said.find(row.output), std::string::npos) << row.name << ": " << said;
  }
}

TEST(AdoptedOwnSuites, EachCaseEndsAsGoogleTestWouldSayAndCostsOnlyItself) {
  // Two worker processes, as on a machine with two cores, in a temporary
  // folder of this test's own: whatever ended a worker, nothing of it (its
  // journal, its board, its directories, what its cases left there) stays.
  const std::filesystem::path folder = report_path("adopted-tmpdir");
  std::filesystem::create_directories(folder);
  auto run = adopted_unstable_run(ADOPTED_OWN_SUITES_PATH,
                                  {"--bridle_format=json", "--bridle_show_output"},
                                  {{"HARNESS_CASE_TIMEOUT", "2"},
                                   {"HARNESS_WORKER_PROCESSES", "2"},
                                   {"TMPDIR", folder.string()}});
  std::vector<std::string> left;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    left.push_back(entry.path().filename().string());
  }
  std::filesystem::remove_all(folder);
  EXPECT_EQ(left, std::vector<std::string>{});
  EXPECT_EQ(run.exit_code, 101);
  std::map<std::string, nlohmann::json> events = result_events(run.out);
  const Expected rows[] = {
      {"Checks.Pass", "ok", ""},
      {"Checks.EqualityWithTraceAndMessage", "failed",
       "checks_test.cc:16: Failure\nExpected equality of these values:\n  Twice(2)\n"
       "    Which is: 4\n  5\nthe message\nGoogle Test trace:\n"},
      {"Checks.EqualityWithTraceAndMessage", "failed",
       "checks_test.cc:17: Failure\nValue of: false\n"},
      {"Checks.AssertEndsTheBody", "failed", "Expected equality of these values:\n  1\n  2\n"},
      {"Checks.FatalFailureInHelper", "failed",
       "Expected: ExpectPositive(-1) doesn't generate new fatal failures"},
      {"Checks.HasFatalFailureAnswersForThisCase", "failed", "in the helper\n"},
      {"Checks.NoFailureOfAnEarlierCaseLeaks", "ok", ""},
      {"Checks.UncaughtException", "failed",
       "C++ exception with description \"the exception's text\" thrown in the test body."},
      {"Checks.Skipped", "ignored", ""},
      {"Checks.DISABLED_NotRun", "ignored", ""},
      {"Suite.EnvironmentWasSetUpOnce", "ok", ""},
      {"Suite.SuiteWasSetUpOnce", "ok", ""},
      {"Suite.FixtureWasSetUp", "ok", ""},
      {"FixedFileA.WritesItsText", "ok", ""},
      {"FixedFileB.WritesItsText", "ok", ""},
      {"Locale.SetsTheGlobalLocale", "ok", ""},
      {"Mocks.Satisfied", "ok", ""},
      {"Mocks.UnsatisfiedExpectation", "failed",
       "Actual function call count doesn't match EXPECT_CALL(store, Get(3))...\n"
       "         Expected: to be called once\n"},
      {"DeathTest.ExpectDeath", "ok", ""},
      {"DeathTest.AssertDeath", "ok", ""},
      {"DeathTest.ExpectExit", "ok", ""},
      {"DeathTest.ExpectDebugDeath", "ok", ""},
      {"DeathTest.StatementThatLives", "failed", "    Result: failed to die.\n"},
      {"DeathTest.WrongMessage", "failed",
       "    Result: died but not with expected error.\n"
       "  Expected: contains regular expression \"another text\"\n"},
      // A signal's name, or under a sanitizer the exit its report makes.
      {"Misbehaving.Crash", "failed", " while this case ran"},
      {"Misbehaving.ExitWithSuccess", "failed", "exit status 0"},
      {"Misbehaving.Hang", "failed", "HARNESS_CASE_TIMEOUT"},
      {"Misbehaving.PassesAfterTheOthers", "ok", ""},
      {"WorkerStateA.Shown", "ok", ".work\ntemporary folder: bridle-"},
      {"WorkerStateB.Shown", "ok", " of 2\n"},
      {"Spi.FatalFailureIsSeen", "ok", ""},
      {"Spi.NonfatalFailureIsSeen", "ok", ""},
      {"Spi.MissingFailureFailsTheCase", "failed", "Expected: 1 fatal failure\n  Actual:\n"},
  };
  expect_rows(events, rows, run.out);
  EXPECT_EQ(events["Checks.Skipped"].value("message", ""), "not on this machine");
  EXPECT_EQ(events.size(), 32u);
}

// In one process with several threads, adopted cases still take turns:
// each answers for its own failures.
TEST(AdoptedOwnSuites, InOneProcessCasesTakeTurns) {
  auto run = adopted_unstable_run(
      ADOPTED_OWN_SUITES_PATH,
      {"--bridle_format=json", "--bridle_test_threads=4", "--bridle_skip=Misbehaving"},
      {{"HARNESS_ISOLATE", "0"}});
  EXPECT_EQ(run.exit_code, 101);
  auto events = result_events(run.out);
  EXPECT_EQ(events["Checks.NoFailureOfAnEarlierCaseLeaks"].value("event", ""), "ok");
  const std::string fatal = events["Checks.HasFatalFailureAnswersForThisCase"].value("stdout", "");
  EXPECT_NE(fatal.find("in the helper\n"), std::string::npos) << fatal;
  EXPECT_EQ(fatal.find("HasFatalFailure() said no"), std::string::npos) << fatal;
  EXPECT_EQ(events["DeathTest.ExpectDeath"].value("event", ""), "ok");
  EXPECT_EQ(events["Checks.Pass"].value("event", ""), "ok");
}

TEST(AdoptedOwnSuites, OneWorkerProcessRunsInTheProgramsOwnDirectory) {
  auto run = adopted_unstable_run(
      ADOPTED_OWN_SUITES_PATH,
      {"--bridle_format=json", "--bridle_show_output", "--gtest_filter=WorkerState*"},
      {{"HARNESS_WORKER_PROCESSES", "1"}});
  EXPECT_EQ(run.exit_code, 0) << run.out;
  auto events = result_events(run.out);
  const std::string expected_directory = std::filesystem::current_path().filename().string();
  EXPECT_NE(events["WorkerStateA.Shown"]
                .value("stdout", "")
                .find("working directory: " + expected_directory + "\n"),
            std::string::npos)
      << events["WorkerStateA.Shown"];
}

// The program ends as GoogleTest's would: its environments are destroyed,
// once, in the process the program started, after every worker's end.
TEST(AdoptedOwnSuites, EnvironmentsAreDestroyedAsTheProgramEnds) {
  for (const char* processes : {"1", "2"}) {
    auto run =
        run_program(ADOPTED_OWN_SUITES_PATH, {"--gtest_filter=Suite.*"},
                    {{"TELL_ENVIRONMENT_END", "1"}, {"HARNESS_WORKER_PROCESSES", processes}});
    EXPECT_EQ(run.exit_code, 0) << run.out << run.err;
    EXPECT_EQ(run.err, "environment destroyed\n") << processes << " worker processes";
  }
}

TEST(AdoptedOwnSuites, BridlesOwnOptionsWorkBesideGoogleTests) {
  auto run =
      run_program(ADOPTED_OWN_SUITES_PATH,
                  {"--gtest_filter=Checks.*", "--bridle_skip=Exception", "--bridle_include_ignored",
                   "--bridle_test_threads=1", "--bridle_format=pretty"});
  EXPECT_EQ(run.exit_code, 101);
  EXPECT_NE(run.out.find("test Checks.DISABLED_NotRun ... FAILED"), std::string::npos) << run.out;
  EXPECT_EQ(run.out.find("UncaughtException"), std::string::npos) << run.out;
  // 23 of the 32 tests are outside Checks.*, and --skip leaves out one more.
  EXPECT_NE(run.out.find("test result: FAILED. 2 passed; 5 failed; 1 ignored; 0 measured; "
                         "24 filtered out;"),
            std::string::npos)
      << run.out;
}

/// A run steered by GoogleTest's flags or variables, and a line its
/// report must hold.
struct SteeredRun {
  std::vector<std::string> arguments;
  end_to_end::Environment environment;
  int status;
  // Looked for in standard output. An empty line matches any output, which suits a run that is
  // refused with a message on standard error.
  std::string line;
};

TEST(AdoptedOwnSuites, GoogleTestsFlagsAndVariablesSteerTheRun) {
  const SteeredRun rows[] = {
      {{"--gtest_filter=Checks.Pass", "--gtest_repeat=2"},
       {},
       0,
       "\nRepeating all tests (iteration 2) . . .\n\n"},
      {{},
       {{"GTEST_FILTER", "Checks.Pass"}, {"GTEST_REPEAT", "3"}},
       0,
       "\nRepeating all tests (iteration 3) . . .\n\n"},
      {{"--gtest_filter=Checks.DISABLED_*", "--gtest_also_run_disabled_tests"},
       {},
       1,
       "\n[  FAILED  ] Checks.DISABLED_NotRun ("},
      {{},
       {{"GTEST_FILTER", "Checks.DISABLED_*"}},
       0,
       "[  PASSED  ] 0 tests.\n\n  YOU HAVE 1 DISABLED TEST\n\n"},
      {{"--gtest_filter=Checks.Pass", "--gtest_shuffle", "--gtest_random_seed=5"},
       {},
       0,
       "Note: Randomizing tests' orders with a seed of 5 .\n"},
      {{"--gtest_filter=Checks.Pass", "--gtest_brief=1"},
       {},
       0,
       "[==========] 1 test from 1 test suite ran. ("},
      {{"--gtest_repeat=0"}, {}, 1, ""},
  };
  for (const SteeredRun& row : rows) {
    auto run = run_program(ADOPTED_OWN_SUITES_PATH, row.arguments, row.environment);
    EXPECT_EQ(run.exit_code, row.status) << row.line << "\n" << run.out << run.err;
    EXPECT_NE(run.out.find(row.line), std::string::npos) << row.line << "\n" << run.out;
  }
  auto fast = run_program(ADOPTED_OWN_SUITES_PATH,
                          {"--gtest_filter=Checks.AssertEndsTheBody:Checks.NoFailureOf*",
                           "--gtest_fail_fast", "--bridle_test_threads=1"},
                          {{"HARNESS_WORKER_PROCESSES", "1"}});
  EXPECT_EQ(fast.exit_code, 1);
  EXPECT_NE(fast.out.find("\n[  FAILED  ] Checks.AssertEndsTheBody ("), std::string::npos)
      << fast.out;
  // The test after the failure never runs: as GoogleTest's, it is told as
  // skipped.
  EXPECT_NE(fast.out.find("\n[  SKIPPED ] Checks.NoFailureOfAnEarlierCaseLeaks (0 ms)\n"),
            std::string::npos)
      << fast.out;
  EXPECT_EQ(fast.out.find("[       OK ] Checks.NoFailureOfAnEarlierCaseLeaks"), std::string::npos)
      << fast.out;
  // In brief, a test that passed says nothing at all.
  auto brief =
      run_program(ADOPTED_OWN_SUITES_PATH, {"--gtest_filter=Checks.Pass", "--gtest_brief=1"});
  EXPECT_TRUE(brief.out.starts_with("[==========] 1 test from 1 test suite ran. (")) << brief.out;
  auto refused = run_program(ADOPTED_OWN_SUITES_PATH, {"--gtest_repeat=0"});
  EXPECT_EQ(refused.err, "error: --gtest_repeat=0 is not supported: give a count above 0\n");
}

TEST(AdoptedOwnSuites, GoogleTestsJsonOutputIsGoogleTestsJsonDocument) {
  const auto path = report_path("json-output");
  auto run = run_program(ADOPTED_OWN_SUITES_PATH,
                         {"--gtest_filter=Checks.Pass", "--gtest_output=json:" + path.string()});
  EXPECT_EQ(run.exit_code, 0) << run.out;
  const std::string text = file_text(path);
  std::filesystem::remove(path);
  const auto document = nlohmann::json::parse(text, nullptr, false);
  ASSERT_FALSE(document.is_discarded()) << text;
  EXPECT_EQ(document["name"], "AllTests") << text;
  EXPECT_EQ(document["tests"], 1) << text;
  EXPECT_EQ(document["testsuites"][0]["name"], "Checks") << text;
  EXPECT_EQ(document["testsuites"][0]["testsuite"][0]["name"], "Pass") << text;
  EXPECT_EQ(document["testsuites"][0]["testsuite"][0]["result"], "COMPLETED") << text;
}

constexpr const char* kNoDeathTests =
    "Failure\ndeath tests cannot run where test suites share a process (HARNESS_SHARED_PROCESS, "
    "HARNESS_SHARED_SUITES, BRIDLE_GTEST_SHARED_PROCESS, BRIDLE_GTEST_SHARED_SUITES): their "
    "statement needs the program started afresh, and this process runs other cases on other "
    "threads\n";

// Suites that may share a process run on threads of one worker, each case's
// failures still its own; death tests say why they cannot run.
TEST(AdoptedSharedProcess, CasesRunOnThreadsOfOneWorkerWithTheirOwnFailures) {
#ifdef UNDER_THREAD_SANITIZER
  // Each GoogleTest fixture writes all of GoogleTest's flags back as it
  // ends, while checks on other threads read them: GoogleTest's own design,
  // which the thread sanitizer reports.
  GTEST_SKIP() << "GoogleTest's flag saver races by design on threads";
#endif
  auto run = adopted_unstable_run(ADOPTED_OWN_SUITES_PATH,
                                  {"--bridle_format=json", "--bridle_show_output",
                                   "--bridle_test_threads=4", "--bridle_skip=Misbehaving"},
                                  {{"HARNESS_SHARED_PROCESS", "1"}});
  EXPECT_EQ(run.exit_code, 101);
  auto events = result_events(run.out);
  const Expected rows[] = {
      {"Checks.Pass", "ok", ""},
      {"Checks.EqualityWithTraceAndMessage", "failed",
       "checks_test.cc:16: Failure\nExpected equality of these values:\n  Twice(2)\n"
       "    Which is: 4\n  5\nthe message\nGoogle Test trace:\n"},
      {"Checks.AssertEndsTheBody", "failed", "Expected equality of these values:\n  1\n  2\n"},
      {"Checks.FatalFailureInHelper", "failed",
       "Expected: ExpectPositive(-1) doesn't generate new fatal failures"},
      {"Checks.NoFailureOfAnEarlierCaseLeaks", "ok", ""},
      {"Checks.UncaughtException", "failed",
       "unknown file: Failure\nC++ exception with description \"the exception's text\" thrown "
       "in the test body.\n"},
      {"Checks.Skipped", "ignored", ""},
      {"Suite.EnvironmentWasSetUpOnce", "ok", ""},
      {"Suite.SuiteWasSetUpOnce", "ok", ""},
      {"Suite.FixtureWasSetUp", "ok", ""},
      {"Mocks.Satisfied", "ok", ""},
      {"Mocks.UnsatisfiedExpectation", "failed",
       "Actual function call count doesn't match EXPECT_CALL(store, Get(3))...\n"},
      {"DeathTest.ExpectDeath", "failed", kNoDeathTests},
      {"DeathTest.ExpectExit", "failed", kNoDeathTests},
      {"WorkerStateA.Shown", "ok", "shard: unset of unset\n"},
      {"Spi.FatalFailureIsSeen", "ok", ""},
      {"Spi.MissingFailureFailsTheCase", "failed", "Expected: 1 fatal failure\n  Actual:\n"},
  };
  expect_rows(events, rows, run.out);
}

// Built to share a process, a program runs its suites on threads unless
// HARNESS_SHARED_PROCESS=0 says otherwise at run time.
TEST(AdoptedSharedProcess, TheBuildsChoiceGivesWayToTheVariable) {
  const std::vector<std::string> death = {"--gtest_filter=DeathTest.ExpectDeath"};
  auto built = run_program(ADOPTED_SHARED_SUITES_PATH, death);
  EXPECT_EQ(built.exit_code, 1) << built.out;
  EXPECT_NE(built.out.find(kNoDeathTests), std::string::npos) << built.out;
  auto told = run_program(ADOPTED_SHARED_SUITES_PATH, death, {{"HARNESS_SHARED_PROCESS", "0"}});
  EXPECT_EQ(told.exit_code, 0) << told.out;
}

// GetParam() reads the parameter GoogleTest set as the last fixture of its
// type was made: where suites share a process, a test with a parameter runs
// with nothing beside it, so each reads its own.
TEST(AdoptedSharedProcess, ATestReadsItsOwnParameter) {
  auto run = run_program(ADOPTED_SHARED_PARAMETERS_PATH, {"--bridle_test_threads=4"},
                         {{"HARNESS_SHARED_PROCESS", "1"}});
  EXPECT_EQ(run.exit_code, 0) << run.out;
  EXPECT_NE(run.out.find("[  PASSED  ] 8 tests.\n"), std::string::npos) << run.out;
}

// A main that asks GoogleTest what the run found after RUN_ALL_TESTS() gets
// the run's counts and verdict, wherever the cases ran.
TEST(AdoptedReflection, UnitTestTellsWhatTheRunFound) {
  const std::string all = "passed 1, failed 1, skipped 1, to run 3, Passed() 0, Failed() 1\n";
  const struct {
    std::string name;
    std::vector<std::string> arguments;
    end_to_end::Environment environment;
    std::string told;
  } runs[] = {
      {"in workers", {}, {}, all},
      {"in one process", {}, {{"HARNESS_ISOLATE", "0"}}, all},
      {"beside others", {}, {{"HARNESS_SHARED_PROCESS", "1"}}, all},
      {"a case that passes",
       {"--gtest_filter=Reflection.Passes"},
       {},
       "passed 1, failed 0, skipped 0, to run 1, Passed() 1, Failed() 0\n"},
  };
  for (const auto& run : runs) {
    auto done = run_program(ADOPTED_REFLECTION_PATH, run.arguments, run.environment);
    EXPECT_TRUE(done.err.ends_with(run.told)) << run.name << ": " << done.err;
  }
}

// A suite's or the environment's tear-down that fails, outside every test,
// fails the run as it fails GoogleTest's, and says why, wherever it ran: at
// a worker's end, between two suites in one worker (inside the next suite's
// first case, whose output is not shown), or in one process.
TEST(AdoptedTearDowns, AFailureOutsideEveryTestFailsTheRun) {
  const std::string suite = "error: TearDownTestSuite() of Torn failed, outside every case\n";
  const std::string environment =
      "error: a test environment's TearDown() failed, outside every case\n";
  const std::string worker =
      "error: after its last case, a worker process ended with exit status 101\n";
  const struct {
    std::string name;
    end_to_end::Environment environment;
    int status;
    std::string failure;
    std::string said;
  } runs[] = {
      {"nothing fails", {}, 0, "", ""},
      {"a suite, in workers",
       {{"TEARDOWN_FAILS", "suite"}},
       1,
       "the suite's tear-down went wrong\n",
       suite + worker},
      {"a suite, between suites",
       {{"TEARDOWN_FAILS", "suite"}, {"HARNESS_WORKER_PROCESSES", "1"}},
       1,
       "the suite's tear-down went wrong\n",
       suite + worker},
      {"a suite, in one process",
       {{"TEARDOWN_FAILS", "suite"}, {"HARNESS_ISOLATE", "0"}},
       1,
       "the suite's tear-down went wrong\n",
       suite},
      {"the environment, in workers",
       {{"TEARDOWN_FAILS", "environment"}, {"HARNESS_WORKER_PROCESSES", "1"}},
       1,
       "the environment's tear-down went wrong\n",
       environment + worker},
      {"the environment, in one process",
       {{"TEARDOWN_FAILS", "environment"}, {"HARNESS_ISOLATE", "0"}},
       1,
       "the environment's tear-down went wrong\n",
       environment},
  };
  for (const auto& run : runs) {
    SCOPED_TRACE(run.name);
    auto done = run_program(ADOPTED_FAILING_TEARDOWNS_PATH, {}, run.environment);
    EXPECT_EQ(done.exit_code, run.status) << done.err;
    EXPECT_NE(done.out.find("[  PASSED  ] 2 tests.\n"), std::string::npos) << done.out;
    if (run.said.empty()) {
      EXPECT_EQ(done.err, "");
      continue;
    }
    // The failure as GoogleTest words it, where the process printed it (in
    // one process, after the summary; a worker's goes to standard error),
    // then what failed and how the run ended.
    EXPECT_TRUE(done.err.ends_with(run.said)) << done.err;
    EXPECT_NE((done.out + done.err).find(": Failure\nFailed\n" + run.failure), std::string::npos)
        << done.out << done.err;
  }
}

// Named suites may share a process while the others may not: theirs run on
// threads side by side, the others one at a time with nothing beside them,
// in the same worker; death tests run where no case runs beside them.
namespace named_suites {

const std::vector<std::string> kOneWorkerFourThreads = {
    "--bridle_format=json", "--bridle_show_output", "--bridle_test_threads=4"};

const Expected kShared[] = {
    {"SideBySide.First", "ok", ""},
    {"SideBySide.Second", "ok", ""},
    {"SideBySide.Slow", "ok", ""},
    {"SideBySide.DeathTest", "failed", kNoDeathTests},
    {"Alone.NothingRunsBesideIt", "ok", ""},
    {"Alone.DeathTest", "ok", ""},
    {"SideBySideLater.NothingAloneRunsBesideIt", "ok", ""},
};

const Expected kNoneShared[] = {
    {"SideBySide.First", "failed", "ran alone"},
    {"SideBySide.Second", "failed", "ran alone"},
    {"SideBySide.DeathTest", "ok", ""},
    {"Alone.NothingRunsBesideIt", "ok", ""},
    {"Alone.DeathTest", "ok", ""},
};

struct Scenario {
  std::string name;
  const char* program;
  std::vector<std::pair<std::string, std::string>> environment;
  std::span<const Expected> rows;
};

TEST(AdoptedNamedSuites, ShareAProcessWithNothingAloneBesideThem) {
#ifdef UNDER_THREAD_SANITIZER
  GTEST_SKIP() << "GoogleTest's flag saver races by design on threads";
#endif
  const std::pair<std::string, std::string> one_worker = {"HARNESS_WORKER_PROCESSES", "1"};
  const Scenario scenarios[] = {
      {"named at run time",
       ADOPTED_SHARING_SUITES_PATH,
       {one_worker, {"HARNESS_SHARED_SUITES", "SideBySide*"}},
       kShared},
      {"named when built", ADOPTED_SHARING_SUITES_BUILT_PATH, {one_worker}, kShared},
      {"the build's names turned off",
       ADOPTED_SHARING_SUITES_BUILT_PATH,
       {one_worker, {"HARNESS_SHARED_PROCESS", "0"}},
       kNoneShared},
      {"the run names others",
       ADOPTED_SHARING_SUITES_BUILT_PATH,
       {one_worker, {"HARNESS_SHARED_SUITES", "Nothing:Else"}},
       kNoneShared},
      {"none named", ADOPTED_SHARING_SUITES_PATH, {one_worker}, kNoneShared},
      {"one process, several threads",
       ADOPTED_SHARING_SUITES_PATH,
       {{"HARNESS_ISOLATE", "0"}, {"HARNESS_SHARED_SUITES", "SideBySide*"}},
       kShared},
  };
  for (const Scenario& scenario : scenarios) {
    SCOPED_TRACE(scenario.name);
    auto run = adopted_unstable_run(scenario.program, kOneWorkerFourThreads, scenario.environment);
    EXPECT_EQ(run.exit_code, 101) << run.out;
    expect_rows(result_events(run.out), scenario.rows, run.out);
  }
}

}  // namespace named_suites

}  // namespace
