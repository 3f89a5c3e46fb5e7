#include "runner/ctest_plan.hpp"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "bridle/harness/drivers/bridle_driver.hpp"
#include "bridle/harness/drivers/catch2_driver.hpp"
#include "bridle/harness/drivers/doctest_driver.hpp"
#include "bridle/harness/drivers/gtest_driver.hpp"

namespace {

using bridle::FrameworkDriver;
using bridle::ListedCase;
using bridle::drivers::CtestTest;
using bridle::runner::CtestPlan;
using bridle::runner::plan_ctest;
using bridle::runner::ProgramFacts;
using Command = std::vector<std::string>;

CtestTest test(std::string name, Command command) {
  CtestTest made;
  made.name = std::move(name);
  made.command = std::move(command);
  made.working_directory = "/b";
  return made;
}

CtestTest gtest_case(std::string ctest_name, std::string case_name) {
  return test(std::move(ctest_name),
              {"/b/g", "--gtest_filter=" + case_name, "--gtest_also_run_disabled_tests"});
}

std::vector<ListedCase> listing(std::initializer_list<std::string> names) {
  std::vector<ListedCase> cases;
  for (const std::string& name : names) {
    ListedCase listed;
    listed.name = name;
    listed.suite = name;  // each its own suite, free to be split from the next
    // GoogleTest lists a DISABLED_ case, and never runs it unless asked.
    listed.runs = !name.contains("DISABLED_");
    cases.push_back(listed);
  }
  return cases;
}

/// The plan as lines: a program of cases with each listed case and the
/// test that registered it (`-` for none), then each test run whole.
std::vector<std::string> shown(const CtestPlan& plan) {
  std::vector<std::string> lines;
  for (const auto& program : plan.programs) {
    std::string line = std::string(program.driver->name()) + " " + program.command.front();
    for (std::size_t i = 1; i < program.command.size(); ++i) line += " " + program.command[i];
    for (const auto& [name, value] : program.environment) line += " " + name + "=" + value;
    line += ":";
    for (std::size_t i = 0; i < program.cases.size(); ++i) {
      line += " " + program.cases[i].name + "<-" +
              (program.ctest_names[i].empty() ? "-" : program.ctest_names[i]);
      if (program.deadlines[i]) line += "@" + std::to_string(program.deadlines[i]->count()) + "ms";
    }
    lines.push_back(line);
  }
  for (const auto& whole : plan.whole) {
    std::string line = "whole " + whole.ctest_name + ":";
    for (const std::string& argument : whole.command) line += " " + argument;
    if (whole.deadline) line += " deadline=" + std::to_string(whole.deadline->count()) + "ms";
    if (whole.will_fail) line += " will_fail";
    if (whole.skip_return_code) line += " skip=" + std::to_string(*whole.skip_return_code);
    lines.push_back(line);
  }
  return lines;
}

// A tree holding each framework's discovered tests beside tests CTest runs
// whole: the cases registered run through their programs, once per program
// and setting; everything else runs as CTest runs it.
TEST(CtestPlan, CollapsesDiscoveredCasesAndRunsTheRestWhole) {
  std::vector<CtestTest> tests = {
      gtest_case("math.Adds", "Math.Adds"),
      test("script passes", {"/usr/bin/sh", "/s/pass.sh"}),
      gtest_case("math.Carries", "Math.Carries"),
      test("parses", {"/b/d", "--test-case=parses"}),
      test("sized\\, resized", {"/b/c", "sized\\, resized"}),
      gtest_case("math.Inverted", "Math.Inverted"),
      gtest_case("math.Gone", "Math.Gone"),
      test("script fails", {"/usr/bin/sh", "/s/fail.sh"}),
      test("bare", {"/b/bare"}),
      test("l.one", {"/b/unlistable", "--test-case=one"}),
      test("off", {"/b/c", "off"}),
  };
  tests[2].timeout = 1.5;
  tests[3].environment = {"MODE=fast", "PATHS=a=b"};
  tests[3].timeout = 0;  // none, as CTest reads it
  tests[5].will_fail = true;
  tests[7].timeout = 2.5;
  tests[7].skip_return_code = 77;
  tests[10].disabled = true;

  std::map<std::string, int> asked;
  const std::map<std::string, const FrameworkDriver*> frameworks = {
      {"/b/g", &bridle::gtest_driver()},
      {"/b/d", &bridle::doctest_driver()},
      {"/b/c", &bridle::catch2_v2_driver()},
      {"/b/unlistable", &bridle::doctest_driver()},
  };
  const ProgramFacts facts{
      .framework_of = [&](const std::string& program) -> const FrameworkDriver* {
        ++asked[program];
        auto found = frameworks.find(program);
        return found == frameworks.end() ? nullptr : found->second;
      },
      .listing_of = [](const bridle::drivers::ProgramRun& run,
                       const FrameworkDriver&) -> std::optional<std::vector<ListedCase>> {
        const std::string& program = run.command.front();
        if (program == "/b/g")
          return listing(
              {"Math.Adds", "Math.Filtered", "Math.DISABLED_Off", "Math.Carries", "Math.Inverted"});
        if (program == "/b/d") return listing({"parses"});
        if (program == "/b/c") return listing({"off", "sized, resized", "other"});
        return std::nullopt;
      },
  };
  const auto plan = plan_ctest(tests, facts);
  EXPECT_EQ(shown(plan),
            (std::vector<std::string>{
                "GoogleTest /b/g: Math.Adds<-math.Adds Math.Filtered<-- Math.DISABLED_Off<-- "
                "Math.Carries<-math.Carries@1500ms Math.Inverted<--",
                "doctest /b/d MODE=fast PATHS=a=b: parses<-parses",
                "Catch2 v2 /b/c: off<-- sized, resized<-sized\\, resized other<--",
                "whole script passes: /usr/bin/sh /s/pass.sh",
                "whole math.Inverted: /b/g --gtest_filter=Math.Inverted "
                "--gtest_also_run_disabled_tests will_fail",
                "whole math.Gone: /b/g --gtest_filter=Math.Gone --gtest_also_run_disabled_tests",
                "whole script fails: /usr/bin/sh /s/fail.sh deadline=2500ms skip=77",
                "whole bare: /b/bare",
                "whole l.one: /b/unlistable --test-case=one",
            }));
  // Each program is asked once; a command no discovery writes is not asked.
  EXPECT_EQ(asked,
            (std::map<std::string, int>{
                {"/b/c", 1}, {"/b/d", 1}, {"/b/g", 1}, {"/b/unlistable", 1}, {"/usr/bin/sh", 1}}));
}

// A suite adopted by Bridle keeps GoogleTest's discovery: its registered
// cases run as one program of cases, not a process each.
TEST(CtestPlan, CollapsesAnAdoptedSuitesDiscoveredCases) {
  const std::vector<CtestTest> tests = {gtest_case("math.Adds", "Math.Adds"),
                                        gtest_case("math.Carries", "Math.Carries")};
  const ProgramFacts facts{
      .framework_of = [](const std::string&) -> const FrameworkDriver* {
        return &bridle::adopted_gtest_driver();
      },
      .listing_of = [](const bridle::drivers::ProgramRun&,
                       const FrameworkDriver&) -> std::optional<std::vector<ListedCase>> {
        return listing({"Math.Adds", "Math.Carries"});
      },
  };
  EXPECT_EQ(
      shown(plan_ctest(tests, facts)),
      (std::vector<std::string>{
          "Bridle (adopted GoogleTest) /b/g: Math.Adds<-math.Adds Math.Carries<-math.Carries"}));
}

}  // namespace
