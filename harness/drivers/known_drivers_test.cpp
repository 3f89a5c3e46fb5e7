#include "bridle/harness/drivers/known_drivers.hpp"

#include <gtest/gtest.h>

#include "bridle/harness/drivers/driver_test_support.hpp"

namespace {

using bridle::driver_test::testdata;

// Each program's framework is found from its own `--help` text, for every
// release captured; a program of none is of none.
TEST(KnownDrivers, RecogniseEachFrameworkByItsHelp) {
  struct Row {
    std::string_view help_file;
    std::string_view framework;
  };
  constexpr Row kRows[] = {
      {"gtest_1.12.1.help.txt", "GoogleTest"},
      {"gtest_1.18.0.help.txt", "GoogleTest"},
      {"doctest_2.4.9.help.txt", "doctest"},
      {"doctest_2.4.12.help.txt", "doctest"},
      {"doctest_2.5.2.help.txt", "doctest"},
      {"catch2_2.13.10.help.txt", "Catch2 v2"},
      {"catch2_3.7.1.help.txt", "Catch2 v3"},
      {"not_a_test_program.help.txt", ""},
      // An adopted program prints GoogleTest's help too: it is Bridle's.
      {"bridle_program.help.txt", "Bridle"},
      {"adopted_program.help.txt", "Bridle (adopted GoogleTest)"},
  };
  for (const auto& row : kRows) {
    const auto* driver = bridle::recognise_framework(testdata(std::string{row.help_file}));
    EXPECT_EQ(driver ? driver->name() : "", row.framework) << row.help_file;
  }
}

// Only the framework's own words count: a program that merely mentions a
// framework, or prints its banner inside a line, is of none.
TEST(KnownDrivers, IgnoreMentionsOfFrameworks) {
  constexpr std::string_view kAnswers[] = {
      "",
      "usage: tool [--gtest_filter=PATTERN]\n",
      "built with doctest version 2.4.9\n",
      "see Catch v2.13 notes\n",
      "we moved from Catch2 v3.1\n",
  };
  for (auto answer : kAnswers) EXPECT_EQ(bridle::recognise_framework(answer), nullptr) << answer;
}

// Every driver probes with the same arguments, so one answer serves all.
TEST(KnownDrivers, ShareOneProbe) {
  for (const auto* driver : bridle::known_drivers())
    EXPECT_EQ(driver->probe_arguments(), std::vector<std::string>{"--help"}) << driver->name();
}

}  // namespace
