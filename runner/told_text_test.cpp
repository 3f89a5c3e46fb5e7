#include "runner/told_text.hpp"

#include <gtest/gtest.h>

namespace {

using bridle::runner::output_tells;

TEST(ToldText, FindsAFailureTextWhateverTheLineEnds) {
  struct Row {
    std::string_view output;
    std::string_view text;
    bool told;
  };
  const Row rows[] = {
      {"a.cpp:11: Failure\nExpected 3\n", "a.cpp:11: Failure\nExpected 3", true},
      // As GoogleTest prints it on Windows, to a pipe in text mode.
      {"a.cpp:11: Failure\r\nExpected 3\r\n", "a.cpp:11: Failure\nExpected 3", true},
      {"printed\r\na.cpp:11: Failure\r\nExpected 3\r\n", "a.cpp:11: Failure\nExpected 3", true},
      // A lone CR is the program's own, not a line end.
      {"a.cpp:11: Failure\rExpected 3\n", "a.cpp:11: Failure\nExpected 3", false},
      {"a.cpp:11: Failure\r\nExpected 4\r\n", "a.cpp:11: Failure\nExpected 3", false},
      {"only output\r\n", "the process stopped", false},
      // No text is never told.
      {"anything\n", "", false},
  };
  for (const auto& row : rows) {
    EXPECT_EQ(output_tells(row.output, row.text), row.told) << row.output;
  }
}

}  // namespace
