#include "runner/program_arguments.hpp"

#include <gtest/gtest.h>

#include <set>

namespace {

using bridle::runner::ProgramsAndFilters;
using bridle::runner::split_free_arguments;

// Files that exist, as the rule is asked about them.
const std::set<std::string, std::less<>> kFiles = {"./unit_tests", "build/a_test", "/opt/b_test",
                                                   "ambiguous"};

bool names_file(std::string_view argument) { return kFiles.contains(argument); }

TEST(ProgramArguments, TellsProgramsFromFilters) {
  struct Row {
    std::vector<std::string> free;
    ProgramsAndFilters expected;
  };
  const Row rows[] = {
      {{"./unit_tests"}, {{"./unit_tests"}, {}}},
      {{"Plain.", "./unit_tests", "Numbers/"}, {{"./unit_tests"}, {"Plain.", "Numbers/"}}},
      {{"build/a_test", "/opt/b_test", "fails"}, {{"build/a_test", "/opt/b_test"}, {"fails"}}},
      // A name that is also a file here is that file.
      {{"ambiguous", "./unit_tests"}, {{"ambiguous", "./unit_tests"}, {}}},
      // A GoogleTest parameterised name has slashes, but is not written as a path.
      {{"./unit_tests", "Some/Numbers.IsSmall/0"}, {{"./unit_tests"}, {"Some/Numbers.IsSmall/0"}}},
  };
  for (const auto& row : rows) {
    auto split = split_free_arguments(row.free, names_file);
    ASSERT_TRUE(split.has_value()) << row.free.front();
    EXPECT_EQ(*split, row.expected) << row.free.front();
  }
}

TEST(ProgramArguments, RefusesPathsToNothingAndLinesWithoutPrograms) {
  struct Row {
    std::vector<std::string> free;
    std::string error;
  };
  const Row rows[] = {
      {{"./unit_tests", "./missing"}, "./missing names no program: no such file"},
      {{"/nonexistent/program"}, "/nonexistent/program names no program: no such file"},
      {{"../up"}, "../up names no program: no such file"},
      {{"C:\\tests\\a.exe"}, "C:\\tests\\a.exe names no program: no such file"},
      {{"fails"}, "no program to run: usage: bridle run [OPTIONS] PROGRAM... [FILTER...]"},
      {{}, "no program to run: usage: bridle run [OPTIONS] PROGRAM... [FILTER...]"},
  };
  for (const auto& row : rows) {
    auto split = split_free_arguments(row.free, names_file);
    ASSERT_FALSE(split.has_value());
    EXPECT_EQ(split.error(), row.error);
  }
}

// A run whose programs come from elsewhere (a CTest tree) needs none on the
// line, and still refuses a path to nothing.
TEST(ProgramArguments, TakesALineWithoutProgramsWhenTheRunHasOthers) {
  const auto filters = split_free_arguments({"fails", "Plain."}, names_file, false);
  ASSERT_TRUE(filters.has_value());
  EXPECT_EQ(*filters, (ProgramsAndFilters{{}, {"fails", "Plain."}}));
  const auto none = split_free_arguments({}, names_file, false);
  ASSERT_TRUE(none.has_value());
  EXPECT_EQ(*none, ProgramsAndFilters{});
  const auto missing = split_free_arguments({"./missing"}, names_file, false);
  ASSERT_FALSE(missing.has_value());
  EXPECT_EQ(missing.error(), "./missing names no program: no such file");
}

}  // namespace
