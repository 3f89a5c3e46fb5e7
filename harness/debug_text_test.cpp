/*
 * Checks debug_text against a table of renderings built in a source file without stream headers,
 * then directly here, where <ostream> is complete. The table's Point row reaches the insertion
 * defined below through its declaration alone.
 */
#include "bridle/harness/debug_text.hpp"

#include <gtest/gtest.h>

#include <ostream>

#include "bridle/harness/debug_text_values_test.hpp"

namespace debug_text_values {

std::ostream& operator<<(std::ostream& out, const Point& point) {
  return out << "(" << point.x << ", " << point.y << ")";
}

}  // namespace debug_text_values

namespace {

TEST(DebugText, RendersEveryKindOfValueWithoutTheStreamHeaders) {
  for (const auto& [text, expected] : debug_text_values::rendered_without_streams())
    EXPECT_EQ(text, expected);
}

// Where the streams are complete, the same values render the same way.
TEST(DebugText, AStreamInsertionIsUsedWhereTheStreamsAreComplete) {
  EXPECT_EQ(bridle::debug_text(debug_text_values::Point{3, -4}), "(3, -4)");
  EXPECT_EQ(bridle::debug_text(0.1), "0.1");
  int value = 0;
  // The address changes from run to run, so only its prefix can be compared.
  EXPECT_EQ(bridle::debug_text(&value).substr(0, 2), "0x");
}

}  // namespace
