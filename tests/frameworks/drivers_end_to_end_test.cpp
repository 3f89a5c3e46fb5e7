// The drivers on real programs: each framework's program, built here with
// Debian's release, is recognised, listed and run in batches as the drivers
// say, and its reporter's stream gives each case the verdict the framework
// gave it.
#include <gtest/gtest.h>
#include <libxml/parser.h>
#include <libxml/tree.h>

#include <algorithm>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "bridle/harness/drivers/framework_driver.hpp"
#include "bridle/harness/drivers/known_drivers.hpp"
#include "bridle/platform/process.hpp"
#include "bridle/platform/temp_dir.hpp"

namespace {

using bridle::CaseEvent;
using bridle::FrameworkDriver;
using bridle::ListedCase;

struct FrameworkProgram {
  const char* path;
  std::string_view framework;
  /// Every case's verdict as the framework's own run gives it, in listing
  /// order, apart from the cases that end their process.
  std::string_view verdicts;
  std::string_view aborting_case;
  std::string_view exiting_case;
  /// The status a batch of the exiting case ends with; none for Catch2 v2,
  /// whose clean-up after a case's exit crashes in a plain build and not
  /// under the address sanitizer.
  std::optional<int> status_after_exit;
  /// The arguments of the framework's own run of the same cases with its
  /// JUnit report, written to the path that stands for `{}`.
  std::vector<std::string> own_run;
  /// Whether a JUnit case's class name is part of the case's name (else its
  /// name, up to a `/` that goes on with a section, is).
  bool class_in_name;
};

void PrintTo(const FrameworkProgram& program, std::ostream* out) { *out << program.framework; }

const FrameworkProgram kPrograms[] = {
    {GTEST_PROGRAM_PATH,
     "GoogleTest",
     "Plain.Passes: passed\n"
     "Plain.Fails: failed\n"
     "Plain.Skips: skipped\n"
     "Plain.PrintsOnBothStreams: passed\n"
     "Plain.FailsTwice: failed\n"
     "Typed/0.HasSize: passed\n"
     "Typed/1.HasSize: passed\n"
     "Some/Numbers.IsSmall/0: passed\n"
     "Some/Numbers.IsSmall/1: passed\n"
     "Some/Numbers.IsSmall/2: failed\n",
     "Hostile.Aborts",
     "Hostile.ExitsWithZero",
     0,
     {"--gtest_filter=-Hostile.*", "--gtest_output=xml:{}"},
     true},
    {DOCTEST_PROGRAM_PATH,
     "doctest",
     "passes: passed\n"
     "fails: failed\n"
     "prints on both streams: passed\n"
     "subcases, one failing: failed\n"
     "a name, with [brackets], a * and ünïcödé: passed\n"
     "fails: passed\n"
     "in a suite: passed\n",
     "aborts",
     "exits with zero",
     0,
     {"--test-suite-exclude=hostile", "--reporters=junit", "--out={}"},
     false},
    {CATCH2_PROGRAM_PATH,
     "Catch2 v2",
     "passes: passed\n"
     "fails: failed\n"
     "prints on both streams: passed\n"
     "sections, one failing: failed\n"
     "generated, one failing: failed\n"
     "a name, with [brackets], a * and ünïcödé: passed\n"
     "a back\\slash, \"quotes\" and *stars*: passed\n",
     "aborts",
     "exits with zero",
     std::nullopt,
     {"~[hostile]", "~[.]", "--reporter", "junit", "--out", "{}"},
     false},
};

constexpr const char* kVerdictNames[] = {"passed", "failed", "skipped"};

/// What one command of a driver left: the process and its reporter's events.
struct DriverRun {
  bridle::platform::ProcessOutput process;
  std::vector<CaseEvent> events;
  std::optional<std::string> running;
};

class FrameworkRun {
 public:
  const FrameworkProgram& program() const { return program_; }

  explicit FrameworkRun(const FrameworkProgram& program)
      : program_(program), directory_(bridle::platform::TempDir::create().value()) {}

  bridle::platform::ProcessOutput run(
      const std::vector<std::string>& arguments,
      const std::vector<std::pair<std::string, std::string>>& environment) {
    bridle::platform::Command command{.program = program_.path,
                                      .arguments = arguments,
                                      .environment = environment,
                                      .time_limit = std::chrono::seconds(60)};
    auto output = bridle::platform::run_process(command);
    EXPECT_TRUE(output.has_value());
    return output.value_or(bridle::platform::ProcessOutput{});
  }

  const FrameworkDriver* recognise() {
    const auto answer = run({"--help"}, {});
    return bridle::recognise_framework(answer.standard_output + answer.standard_error);
  }

  std::string report_path() {
    return (directory_.path() / ("report" + std::to_string(++reports_) + ".xml")).string();
  }

  std::vector<ListedCase> list(const FrameworkDriver& driver) {
    const auto path = report_path();
    const auto command = driver.listing_command(path);
    const auto output = run(command.arguments, command.environment);
    const auto cases = driver.parse_listing({output.standard_output, read_report(path)});
    EXPECT_TRUE(cases.has_value()) << (cases ? "" : cases.error());
    return cases.value_or(std::vector<ListedCase>{});
  }

  /// Runs the batch and reads its stream five bytes at a time, so that
  /// lines and tags arrive split.
  DriverRun run_batch(const FrameworkDriver& driver, const bridle::Batch& batch) {
    const auto path = report_path();
    const auto command = driver.batch_command(batch, path);
    DriverRun result{run(command.arguments, command.environment), {}, {}};
    const std::string stream =
        command.reports_to_file ? read_report(path) : result.process.standard_output;
    auto reader = driver.reporter();
    for (std::size_t at = 0; at < stream.size(); at += 5) {
      auto events = reader->feed(std::string_view{stream}.substr(at, 5));
      result.events.insert(result.events.end(), events.begin(), events.end());
    }
    auto events = reader->finish();
    result.events.insert(result.events.end(), events.begin(), events.end());
    result.running = reader->running_case();
    return result;
  }

  static std::string read_report(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
  }

 private:
  const FrameworkProgram& program_;
  bridle::platform::TempDir directory_;
  int reports_ = 0;
};

std::size_t position_of(const std::vector<ListedCase>& cases, std::string_view name) {
  return std::find_if(cases.begin(), cases.end(),
                      [&](const auto& listed) { return listed.name == name; }) -
         cases.begin();
}

/// What the batches of at most three cases (the hostile ones left out)
/// give, as `name: verdict` lines, checking that each batch ran its cases
/// once each in listing order; `printed` gets their standard output.
std::string verdicts_in_batches(FrameworkRun& run, const FrameworkDriver& driver,
                                const std::vector<ListedCase>& cases, std::string& printed) {
  const auto& program = run.program();
  const auto hostile = [&](std::size_t at) {
    return cases[at].name == program.aborting_case || cases[at].name == program.exiting_case;
  };
  std::string verdicts;
  std::size_t first = 0;
  while (first < cases.size()) {
    if (hostile(first)) {
      ++first;
      continue;
    }
    std::size_t count = 0;
    while (first + count < cases.size() && count < 3 && !hostile(first + count)) ++count;
    const auto result = run.run_batch(driver, {cases, first, count});
    printed += result.process.standard_output;
    std::vector<std::string> expected_order;
    std::vector<std::string> order;
    for (std::size_t i = first; i < first + count; ++i) {
      expected_order.push_back("started " + cases[i].name);
      expected_order.push_back("ended " + cases[i].name);
    }
    for (const auto& event : result.events) {
      const bool started = event.kind == CaseEvent::Kind::started;
      order.push_back((started ? "started " : "ended ") + event.name);
      if (!started)
        verdicts += event.name + ": " + kVerdictNames[static_cast<int>(event.verdict)] + "\n";
      if (!started && event.verdict == bridle::CaseVerdict::failed) {
        EXPECT_FALSE(event.failure_text.empty()) << event.name;
      }
    }
    EXPECT_EQ(order, expected_order);
    EXPECT_FALSE(result.running.has_value());
    first += count;
  }
  return verdicts;
}

/// The verdicts of the framework's own run of the same cases, read from its
/// JUnit report: a case fails when any of its sections or subcases failed.
std::string verdicts_of_own_run(FrameworkRun& run) {
  const auto& program = run.program();
  const auto path = run.report_path();
  auto arguments = program.own_run;
  for (auto& argument : arguments)
    if (const auto at = argument.find("{}"); at != std::string::npos) argument.replace(at, 2, path);
  run.run(arguments, {});
  const auto text = FrameworkRun::read_report(path);
  xmlDocPtr document = xmlReadMemory(text.data(), static_cast<int>(text.size()), "junit.xml",
                                     nullptr, XML_PARSE_NONET);
  EXPECT_NE(document, nullptr);
  if (document == nullptr) return {};
  std::vector<std::pair<std::string, std::string>> cases;
  const auto property = [](xmlNodePtr node, const char* key) {
    xmlChar* value = xmlGetProp(node, reinterpret_cast<const xmlChar*>(key));
    std::string text = value ? reinterpret_cast<const char*>(value) : "";
    xmlFree(value);
    return text;
  };
  const auto walk = [&](auto& self, xmlNodePtr node) -> void {
    for (; node != nullptr; node = node->next) {
      if (node->type != XML_ELEMENT_NODE) continue;
      const std::string element = reinterpret_cast<const char*>(node->name);
      if (element != "testcase") {
        self(self, node->children);
        continue;
      }
      std::string name = property(node, "name");
      if (program.class_in_name) {
        name = property(node, "classname") + "." + name;
      } else if (const auto section = name.find('/'); section != std::string::npos) {
        name.resize(section);
      }
      std::string verdict = "passed";
      for (xmlNodePtr child = node->children; child != nullptr; child = child->next) {
        if (child->type != XML_ELEMENT_NODE) continue;
        const std::string kind = reinterpret_cast<const char*>(child->name);
        if (kind == "failure" || kind == "error") verdict = "failed";
        if (kind == "skipped" && verdict == "passed") verdict = "skipped";
      }
      // The sections of one case follow each other; the case fails with any.
      if (!cases.empty() && cases.back().first == name && name.find('/') == std::string::npos &&
          !program.class_in_name && property(node, "name") != name) {
        if (verdict == "failed") cases.back().second = verdict;
        continue;
      }
      cases.emplace_back(name, verdict);
    }
  };
  walk(walk, xmlDocGetRootElement(document));
  xmlFreeDoc(document);
  std::string verdicts;
  for (const auto& [name, verdict] : cases) verdicts += name + ": " + verdict + "\n";
  return verdicts;
}

class Frameworks : public testing::TestWithParam<FrameworkProgram> {};

// The program's framework is told from its help text.
TEST_P(Frameworks, AreRecognisedByTheirHelp) {
  FrameworkRun run(GetParam());
  const auto* driver = run.recognise();
  ASSERT_NE(driver, nullptr);
  EXPECT_EQ(driver->name(), GetParam().framework);
}

// Every case runs once in a batch of at most three, in listing order, and
// ends with the verdict the framework gives it; what a case prints does not
// disturb the reading.
TEST_P(Frameworks, GiveEachCaseItsVerdictInBatches) {
  FrameworkRun run(GetParam());
  const auto* driver = run.recognise();
  ASSERT_NE(driver, nullptr);
  const auto cases = run.list(*driver);
  std::string printed;
  EXPECT_EQ(verdicts_in_batches(run, *driver, cases, printed), GetParam().verdicts);
  EXPECT_NE(printed.find("to standard output, no newline"), std::string::npos);
}

// The same verdicts as the framework's own run of all those cases reports.
TEST_P(Frameworks, AgreeWithTheFrameworksOwnReport) {
  FrameworkRun run(GetParam());
  const auto* driver = run.recognise();
  ASSERT_NE(driver, nullptr);
  const auto cases = run.list(*driver);
  std::string printed;
  EXPECT_EQ(verdicts_in_batches(run, *driver, cases, printed), verdicts_of_own_run(run));
}

// A batch of the whole listing stops at the case that aborts: the cases
// before it have their verdicts, and it is the last case started, either
// failed by the framework's own signal handler or left running.
TEST_P(Frameworks, ShowWhichCaseCrashed) {
  const auto& program = GetParam();
  FrameworkRun run(program);
  const auto* driver = run.recognise();
  ASSERT_NE(driver, nullptr);
  const auto cases = run.list(*driver);
  const auto result = run.run_batch(*driver, {cases, 0, cases.size()});
  EXPECT_NE(result.process.exit_code, 0);
  std::vector<std::string> started;
  for (const auto& event : result.events)
    if (event.kind == CaseEvent::Kind::started) started.push_back(event.name);
  std::vector<std::string> expected;
  for (std::size_t i = 0; i <= position_of(cases, program.aborting_case) && i < cases.size(); ++i)
    expected.push_back(cases[i].name);
  EXPECT_EQ(started, expected);
  const bool failed_by_framework = !result.events.empty() &&
                                   result.events.back().kind == CaseEvent::Kind::ended &&
                                   result.events.back().name == program.aborting_case &&
                                   result.events.back().verdict == bridle::CaseVerdict::failed;
  EXPECT_TRUE(failed_by_framework || result.running == program.aborting_case);
}

// A case that exits with status 0 can look like a clean end to the
// process, but the reporter shows it started and never ended.
TEST_P(Frameworks, ShowACaseThatExited) {
  const auto& program = GetParam();
  FrameworkRun run(program);
  const auto* driver = run.recognise();
  ASSERT_NE(driver, nullptr);
  const auto cases = run.list(*driver);
  const auto at = position_of(cases, program.exiting_case);
  ASSERT_LT(at, cases.size());
  const auto result = run.run_batch(*driver, {cases, at, 1});
  if (program.status_after_exit) {
    EXPECT_EQ(result.process.exit_code, *program.status_after_exit);
  }
  EXPECT_EQ(result.running, program.exiting_case);
}

INSTANTIATE_TEST_SUITE_P(Debian, Frameworks, testing::ValuesIn(kPrograms),
                         [](const testing::TestParamInfo<FrameworkProgram>& info) {
                           std::string name{info.param.framework};
                           std::erase(name, ' ');
                           return name;
                         });

}  // namespace
