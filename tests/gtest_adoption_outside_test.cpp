// Failures outside every test and on threads a test starts fail an adopted
// run as they fail GoogleTest's, in every way the cases may run: the exit
// status, each test's verdict and what GoogleTest's books say after
// RUN_ALL_TESTS() are those of the same sources built natively.
#include <gtest/gtest.h>
#include <libxml/parser.h>
#include <libxml/tree.h>

#include <filesystem>
#include <map>
#include <random>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "tests/program_run.hpp"

namespace {

using end_to_end::Environment;
using end_to_end::file_text;
using end_to_end::ProgramRun;
using end_to_end::run_program_as_is;

enum class Verdict { passed, failed, skipped };

std::string attribute(xmlNode* node, const char* name) {
  xmlChar* value = xmlGetProp(node, reinterpret_cast<const xmlChar*>(name));
  if (value == nullptr) return {};
  std::string text(reinterpret_cast<const char*>(value));
  xmlFree(value);
  return text;
}

bool named(xmlNode* node, const char* name) {
  return node->type == XML_ELEMENT_NODE &&
         std::string(reinterpret_cast<const char*>(node->name)) == name;
}

/// Each `<testcase>`'s verdict, by "classname.name": GoogleTest marks a
/// skipped test by `result="skipped"` or a `<skipped>` element, Bridle's
/// document by the element.
void collect(xmlNode* node, std::map<std::string, Verdict>& verdicts) {
  for (; node != nullptr; node = node->next) {
    if (!named(node, "testcase")) {
      if (node->type == XML_ELEMENT_NODE) collect(node->children, verdicts);
      continue;
    }
    Verdict verdict = attribute(node, "result") == "skipped" ? Verdict::skipped : Verdict::passed;
    for (xmlNode* child = node->children; child != nullptr; child = child->next) {
      if (named(child, "failure") || named(child, "error")) verdict = Verdict::failed;
      if (named(child, "skipped") && verdict == Verdict::passed) verdict = Verdict::skipped;
    }
    // GoogleTest's document gives what failed outside every test as a
    // `<testcase>` without a name: no test's verdict.
    if (attribute(node, "name").empty()) continue;
    verdicts[attribute(node, "classname") + "." + attribute(node, "name")] = verdict;
  }
}

std::map<std::string, Verdict> verdicts_in(const std::filesystem::path& path) {
  const std::string text = file_text(path);
  std::map<std::string, Verdict> verdicts;
  xmlDoc* document = xmlReadMemory(text.data(), static_cast<int>(text.size()), "report.xml",
                                   nullptr, XML_PARSE_NONET);
  if (document == nullptr) return verdicts;
  collect(xmlDocGetRootElement(document), verdicts);
  xmlFreeDoc(document);
  return verdicts;
}

std::filesystem::path report_path(const std::string& name) {
  std::random_device random;
  return std::filesystem::temp_directory_path() /
         (name + "-" + std::to_string(random()) + std::to_string(random()) + ".xml");
}

/// A program's run and each test's verdict.
struct Outcome {
  ProgramRun run;
  std::map<std::string, Verdict> verdicts;
};

/// The native run's verdicts, from GoogleTest's XML document.
Outcome native_run(const std::string& program, const Environment& environment) {
  const auto report = report_path("outside");
  Outcome outcome{
      run_program_as_is(program, {"--gtest_output=xml:" + report.string()}, environment),
      verdicts_in(report)};
  std::filesystem::remove(report);
  return outcome;
}

/// The adopted run's verdicts, from the end lines of GoogleTest's console:
/// "[       OK ] NAME (N ms)", "[  FAILED  ] …", "[  SKIPPED ] …".
Outcome adopted_run(const std::string& program, const Environment& environment) {
  Outcome outcome{run_program_as_is(program, {}, environment), {}};
  const std::regex line(
      "^\\[(       OK |  FAILED  |  SKIPPED )\\] ([^ ,]+)(, where .*)? \\([0-9]+ ms\\)$");
  std::istringstream lines(outcome.run.out);
  for (std::string text; std::getline(lines, text);) {
    std::smatch found;
    if (!std::regex_search(text, found, line)) continue;
    outcome.verdicts[found[2]] = found[1] == "       OK "   ? Verdict::passed
                                 : found[1] == "  FAILED  " ? Verdict::failed
                                                            : Verdict::skipped;
  }
  return outcome;
}

/// The last line of a text, without its line end.
std::string last_line(const std::string& text) {
  const std::size_t end = text.ends_with('\n') ? text.size() - 1 : text.size();
  const std::size_t start = text.rfind('\n', end == 0 ? 0 : end - 1);
  return text.substr(start == std::string::npos ? 0 : start + 1,
                     end - (start == std::string::npos ? 0 : start + 1));
}

/// The ways an adopted program runs its cases.
struct Mode {
  std::string name;
  Environment environment;
};

const Mode kModes[] = {
    {"one worker", {{"HARNESS_WORKER_PROCESSES", "1"}}},
    {"two workers", {{"HARNESS_WORKER_PROCESSES", "2"}}},
#ifndef UNDER_THREAD_SANITIZER
    // GoogleTest's flag saver races by design on threads, as the thread
    // sanitizer reports.
    {"shared process", {{"HARNESS_SHARED_PROCESS", "1"}, {"HARNESS_TEST_THREADS", "1"}}},
#endif
    {"one process", {{"HARNESS_ISOLATE", "0"}}},
};

/// A suite, what its run is told, and what the adopted run must say on
/// standard error where the failure belongs to no test.
struct Row {
  std::string name;
  const char* native;
  const char* adopted;
  Environment environment;
  std::string said;
};

Environment joined(Environment first, const Environment& second) {
  first.insert(first.end(), second.begin(), second.end());
  return first;
}

/// Runs each row natively and adopted in each mode: the adopted run fails
/// exactly where the native one does, with the same verdicts, and says
/// why; where the program's main tells what GoogleTest's books hold, they
/// hold the same.
void expect_as_native(const std::vector<Row>& rows) {
  for (const Row& row : rows) {
    const Outcome native = native_run(row.native, row.environment);
    ASSERT_FALSE(native.verdicts.empty()) << row.name << "\n" << native.run.out;
    for (const Mode& mode : kModes) {
      SCOPED_TRACE(row.name + ", " + mode.name);
      const Outcome adopted = adopted_run(row.adopted, joined(row.environment, mode.environment));
      EXPECT_EQ(adopted.run.exit_code != 0, native.run.exit_code != 0)
          << adopted.run.out << adopted.run.err;
      EXPECT_NE(adopted.run.exit_code, -2) << adopted.run.err;
      EXPECT_EQ(adopted.verdicts, native.verdicts) << adopted.run.out << adopted.run.err;
      if (native.run.err.starts_with("Failed() ")) {
        EXPECT_EQ(last_line(adopted.run.err), last_line(native.run.err)) << adopted.run.err;
      }
      EXPECT_NE(adopted.run.err.find(row.said), std::string::npos) << adopted.run.err;
    }
  }
}

TEST(AdoptedFailuresOutsideTests, FailTheRunAsTheyFailGoogleTests) {
  const std::vector<Row> rows = {
      {"nothing fails", NATIVE_OUTSIDE_PATH, ADOPTED_OUTSIDE_PATH, {}, ""},
      {"in main before RUN_ALL_TESTS()",
       NATIVE_OUTSIDE_PATH,
       ADOPTED_OUTSIDE_PATH,
       {{"FAIL_OUTSIDE", "main"}},
       "error: 1 failure before RUN_ALL_TESTS(), outside every test, fails the run\n"},
      {"in a static constructor",
       NATIVE_OUTSIDE_PATH,
       ADOPTED_OUTSIDE_PATH,
       {{"FAIL_OUTSIDE", "static"}},
       "error: 1 failure before RUN_ALL_TESTS(), outside every test, fails the run\n"},
      {"in a suite's set-up",
       NATIVE_OUTSIDE_PATH,
       ADOPTED_OUTSIDE_PATH,
       {{"FAIL_OUTSIDE", "suite_setup"}},
       "error: SetUpTestSuite() of Outside failed, outside every case\n"},
      {"in a suite's tear-down",
       NATIVE_OUTSIDE_PATH,
       ADOPTED_OUTSIDE_PATH,
       {{"FAIL_OUTSIDE", "suite_teardown"}},
       "error: TearDownTestSuite() of Outside failed, outside every case\n"},
      {"in an environment's set-up",
       NATIVE_OUTSIDE_PATH,
       ADOPTED_OUTSIDE_PATH,
       {{"FAIL_OUTSIDE", "environment_setup"}},
       "error: a test environment's SetUp() failed, outside every case\n"},
      {"fatally in an environment's set-up, which skips every test",
       NATIVE_OUTSIDE_PATH,
       ADOPTED_OUTSIDE_PATH,
       {{"FAIL_OUTSIDE", "environment_setup_fatal"}},
       "error: a test environment's SetUp() failed, outside every case\n"},
      {"in an environment's tear-down",
       NATIVE_OUTSIDE_PATH,
       ADOPTED_OUTSIDE_PATH,
       {{"FAIL_OUTSIDE", "environment_teardown"}},
       "error: a test environment's TearDown() failed, outside every case\n"},
  };
  expect_as_native(rows);
}

TEST(AdoptedFailuresOutsideTests, ALeakedMockFailsTheRun) {
  expect_as_native({{"a leaked mock", NATIVE_LEAK_PATH, ADOPTED_LEAK_PATH, {}, ""}});
  // gMock's own words, where the worker ended (or the process exited).
  for (const Mode& mode : kModes) {
    const ProgramRun run = run_program_as_is(ADOPTED_LEAK_PATH, {}, mode.environment);
    EXPECT_NE((run.out + run.err).find("leak_test.cc:21: ERROR: this mock object"),
              std::string::npos)
        << mode.name << "\n"
        << run.out << run.err;
    EXPECT_NE((run.out + run.err).find("\nERROR: 1 leaked mock object found at program exit."),
              std::string::npos)
        << mode.name << "\n"
        << run.out << run.err;
  }
}

TEST(AdoptedFailuresOutsideTests, AFailureOnAThreadATestStartsIsTheTests) {
#ifdef UNDER_THREAD_SANITIZER
  GTEST_SKIP() << "GoogleTest's flag saver races by design on threads";
#endif
  expect_as_native({{"threads a test starts", NATIVE_THREADS_PATH, ADOPTED_THREADS_PATH, {}, ""}});
}

// With cases on threads side by side, a failure from a thread a test
// started cannot always be told apart: it is the test's where that test
// ran alone, else the run fails and says so. It is never lost.
TEST(AdoptedFailuresOutsideTests, AFailureNoTestCanBeToldToOwnStillFailsTheRun) {
#ifdef UNDER_THREAD_SANITIZER
  GTEST_SKIP() << "GoogleTest's flag saver races by design on threads";
#endif
  const Outcome adopted = adopted_run(
      ADOPTED_THREADS_PATH, {{"HARNESS_SHARED_PROCESS", "1"}, {"HARNESS_TEST_THREADS", "4"}});
  EXPECT_NE(adopted.run.exit_code, 0) << adopted.run.out << adopted.run.err;
  const std::string said =
      "error: the failure above came from a thread that runs no case, at a time when no one test "
      "it belongs to could be told: it fails the run\n";
  const struct {
    std::string test;
    std::string failure;
  } rows[] = {
      {"Threads.FailureOnAThreadItStarts", "Failed\nfailed on the test's thread\n"},
      {"Threads.FatalFailureOnAThreadItStarts", "Failed\nfatal on the test's thread\n"},
      {"Threads.MockDeletedOnAThreadItStarts",
       "Actual function call count doesn't match EXPECT_CALL(*store, Get(7))...\n"},
  };
  for (const auto& row : rows) {
    const bool the_tests = adopted.verdicts.at(row.test) == Verdict::failed;
    const std::size_t at = adopted.run.err.find(row.failure);
    const bool said_so =
        at != std::string::npos && adopted.run.err.find(said, at) != std::string::npos;
    // A check of failures on every thread, beside it, takes every thread's
    // that runs no case, as GoogleTest's does: that check then fails.
    const bool taken_by_a_check =
        adopted.verdicts.at("Threads.FailureOnEveryThreadIsChecked") == Verdict::failed;
    EXPECT_TRUE(the_tests || said_so || taken_by_a_check) << row.test << "\n" << adopted.run.err;
  }
  // A check of failures on every thread is right where its case ran
  // alone, and otherwise fails it, saying why.
  for (const char* test : {"Threads.FailureOnEveryThreadIsChecked",
                           "Threads.FailureOnItsOwnThreadIsCheckedOnEveryThread"}) {
    const bool passed = adopted.verdicts.at(test) == Verdict::passed;
    const bool said_why = adopted.run.out.find(
                              "EXPECT_*_FAILURE_ON_ALL_THREADS cannot tell this case's failures "
                              "from other cases' while they run beside it") != std::string::npos;
    EXPECT_TRUE(passed || said_why) << test << "\n" << adopted.run.out;
  }
  EXPECT_EQ(adopted.verdicts.at("Threads.PassesBefore"), Verdict::passed);
  EXPECT_EQ(adopted.verdicts.at("Threads.PassesAfter"), Verdict::passed);
}

}  // namespace
