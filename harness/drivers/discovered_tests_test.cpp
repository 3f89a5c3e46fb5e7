#include "bridle/harness/drivers/discovered_tests.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "bridle/harness/drivers/ctest_listing.hpp"

namespace {

using bridle::drivers::CtestTest;
using bridle::drivers::discovered_case;
using bridle::drivers::DiscoveryForm;
using Command = std::vector<std::string>;

std::string shown(const std::optional<bridle::drivers::DiscoveredCase>& found) {
  if (!found) return "<not a discovered case>";
  std::string text = found->case_name + " <-";
  for (const std::string& argument : found->program_command) text += " [" + argument + "]";
  return text;
}

// The commands each framework's CMake discovery writes, and commands people
// write by hand that only look like them.
TEST(DiscoveredCase, TakesApartWhatEachDiscoveryWrites) {
  struct Row {
    DiscoveryForm form;
    Command command;
    std::string found;
  };
  const Row rows[] = {
      {DiscoveryForm::googletest,
       {"/b/t", "--gtest_filter=Suite.Name", "--gtest_also_run_disabled_tests"},
       "Suite.Name <- [/b/t]"},
      {DiscoveryForm::googletest,
       {"/b/t", "--gtest_filter=In/Param.Case/3", "--gtest_also_run_disabled_tests",
        "--gtest_output=xml:/b/out/In/Param.Case/3.xml", "--data", "d"},
       "In/Param.Case/3 <- [/b/t] [--data] [d]"},
      {DiscoveryForm::googletest, {"/b/t", "--gtest_filter=Suite.*"}, "<not a discovered case>"},
      {DiscoveryForm::googletest,
       {"/b/t", "--gtest_filter=Suite.*", "--gtest_also_run_disabled_tests"},
       "<not a discovered case>"},
      {DiscoveryForm::googletest,
       {"/b/t", "--gtest_filter=A.B:C.D", "--gtest_also_run_disabled_tests"},
       "<not a discovered case>"},
      {DiscoveryForm::googletest,
       {"/b/t", "--gtest_filter=-A.B", "--gtest_also_run_disabled_tests"},
       "<not a discovered case>"},
      {DiscoveryForm::googletest, {"/b/t"}, "<not a discovered case>"},
      {DiscoveryForm::doctest,
       {"/b/d", "--test-case=adds, then carries", ""},
       "<not a discovered case>"},
      {DiscoveryForm::doctest,
       {"/b/d", "--test-case=adds\\, then carries", ""},
       "adds, then carries <- [/b/d] []"},
      {DiscoveryForm::doctest,
       {"/b/d", "--test-case=na\xC3\xAFve [x]", "--reporters=junit", "--out=/b/j/naive.xml", "-s"},
       "na\xC3\xAFve [x] <- [/b/d] [-s]"},
      {DiscoveryForm::doctest, {"/b/d", "--test-case=*parse*"}, "<not a discovered case>"},
      {DiscoveryForm::doctest, {"/b/d", "--test-suite=math"}, "<not a discovered case>"},
      {DiscoveryForm::catch2,
       {"/b/c", "vectors can be sized\\, \\[resized\\]", "", ""},
       "vectors can be sized, [resized] <- [/b/c] [] []"},
      {DiscoveryForm::catch2,
       {"/b/c", "back\\\\slash", "--out /b/r/back_slash.xml"},
       "back\\slash <- [/b/c]"},
      {DiscoveryForm::catch2,
       {"/b/c", "name", "--reporter", "junit", "--out", "/b/r/name.xml"},
       "name <- [/b/c] [--reporter] [junit]"},
      {DiscoveryForm::catch2, {"/b/c", "[fast]"}, "<not a discovered case>"},
      {DiscoveryForm::catch2, {"/b/c", "~[slow]"}, "<not a discovered case>"},
      {DiscoveryForm::catch2, {"/b/c", "a,b"}, "<not a discovered case>"},
      {DiscoveryForm::catch2, {"/b/c", "--list-tests"}, "<not a discovered case>"},
      {DiscoveryForm::catch2, {"/b/c"}, "<not a discovered case>"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.command.size() > 1 ? row.command[1] : row.command[0]);
    EXPECT_EQ(shown(discovered_case(row.form, row.command)), row.found);
  }
}

CtestTest test(std::string name, Command command, std::optional<std::string> directory = "/b") {
  CtestTest made;
  made.name = std::move(name);
  made.command = std::move(command);
  made.working_directory = std::move(directory);
  return made;
}

// A program's per-case tests become one run when they share what the
// program runs with; anything else runs whole.
TEST(CollapsePerCaseTests, OneRunPerProgramAndSetting) {
  std::vector<CtestTest> tests = {
      test("A.one", {"/b/g", "--gtest_filter=A.one", "--gtest_also_run_disabled_tests"}),
      test("script", {"/bin/sh", "/s/check.sh"}),
      test("A.two", {"/b/g", "--gtest_filter=A.two", "--gtest_also_run_disabled_tests"}),
      test("A.elsewhere", {"/b/g", "--gtest_filter=A.three", "--gtest_also_run_disabled_tests"},
           "/other"),
      test("whole", {"/b/g"}),
      test("first case", {"/b/c", "first case"}),
      test("second", {"/b/c", "second"}),
  };
  tests.push_back(test("off", {"/b/c", "off"}));
  tests.back().disabled = true;
  tests.push_back(
      test("A.env", {"/b/g", "--gtest_filter=A.env", "--gtest_also_run_disabled_tests"}));
  tests.back().environment = {"MODE=fast"};

  auto form_of = [](const std::string& program) -> std::optional<DiscoveryForm> {
    if (program == "/b/g") return DiscoveryForm::googletest;
    if (program == "/b/c") return DiscoveryForm::catch2;
    return std::nullopt;
  };
  auto runs = bridle::drivers::collapse_per_case_tests(tests, form_of);
  std::vector<std::string> shown;
  for (const auto& run : runs) {
    std::string line = run.command.front() + " in " + run.working_directory.value_or("-");
    for (const std::string& entry : run.environment) line += " " + entry;
    line += run.form ? " (cases):" : " (whole):";
    for (const auto& each : run.tests)
      line += " " + each.ctest_name + "=" + each.case_name.value_or("*") + "#" +
              std::to_string(each.index);
    shown.push_back(line);
  }
  EXPECT_EQ(shown, (std::vector<std::string>{
                       "/b/g in /b (cases): A.one=A.one#0 A.two=A.two#2",
                       "/bin/sh in /b (whole): script=*#1",
                       "/b/g in /other (cases): A.elsewhere=A.three#3",
                       "/b/g in /b (whole): whole=*#4",
                       "/b/c in /b (cases): first case=first case#5 second=second#6",
                       "/b/g in /b MODE=fast (cases): A.env=A.env#8",
                   }));
}

// The listing as CTest 3.25 writes it, cut down to what Bridle reads.
TEST(CtestListing, ReadsEachTestsCommandAndProperties) {
  const std::string listing = R"({
    "backtraceGraph": {"commands": ["add_test"], "files": ["/s/CMakeLists.txt"], "nodes": []},
    "kind": "ctestInfo",
    "tests": [
      {"command": ["/b/bin/t", "--gtest_filter=A.b", "--gtest_also_run_disabled_tests"],
       "name": "A.b",
       "properties": [
         {"name": "SKIP_REGULAR_EXPRESSION", "value": ["\\[  SKIPPED \\]"]},
         {"name": "LABELS", "value": ["unit", "fast"]},
         {"name": "ENVIRONMENT", "value": ["A=1", "B=two words"]},
         {"name": "TIMEOUT", "value": 2.5},
         {"name": "WILL_FAIL", "value": true},
         {"name": "SKIP_RETURN_CODE", "value": 77},
         {"name": "WORKING_DIRECTORY", "value": "/b/tests"}]},
      {"name": "not_built", "properties": [{"name": "DISABLED", "value": true}]}
    ],
    "version": {"major": 1, "minor": 0}})";
  auto tests = bridle::drivers::read_ctest_listing(listing);
  ASSERT_TRUE(tests) << tests.error();
  ASSERT_EQ(tests->size(), 2u);
  const CtestTest& first = tests->front();
  EXPECT_EQ(first.name, "A.b");
  EXPECT_EQ(first.command,
            (Command{"/b/bin/t", "--gtest_filter=A.b", "--gtest_also_run_disabled_tests"}));
  EXPECT_EQ(first.working_directory, "/b/tests");
  EXPECT_EQ(first.environment, (Command{"A=1", "B=two words"}));
  EXPECT_EQ(first.timeout, 2.5);
  EXPECT_TRUE(first.will_fail);
  EXPECT_EQ(first.skip_return_code, 77);
  EXPECT_EQ(first.labels, (Command{"unit", "fast"}));
  EXPECT_FALSE(first.disabled);
  EXPECT_TRUE(tests->back().command.empty());
  EXPECT_TRUE(tests->back().disabled);
}

TEST(CtestListing, SaysWhatIsWrongWithAnotherDocument) {
  const std::pair<std::string, std::string> rows[] = {
      {"{", "CTest's listing is not JSON"},
      {R"({"kind": "codemodel"})", "CTest's listing is not of kind ctestInfo"},
      {R"({"kind": "ctestInfo", "version": {"major": 2}, "tests": []})",
       R"(CTest's listing is of version {"major":2}, not 1)"},
  };
  for (const auto& [document, message] : rows) {
    auto tests = bridle::drivers::read_ctest_listing(document);
    ASSERT_FALSE(tests) << document;
    EXPECT_EQ(tests.error(), message);
  }
  auto odd = bridle::drivers::read_ctest_listing(
      R"({"kind": "ctestInfo", "version": {"major": 1}, "tests": [{"command": []}]})");
  ASSERT_FALSE(odd);
  EXPECT_TRUE(odd.error().starts_with("CTest's listing has a test of another shape: "))
      << odd.error();
}

}  // namespace
