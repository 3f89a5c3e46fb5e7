// Tests whose listing GoogleTest cuts or writes on one line: type names
// and parameter values past 250 characters, values across lines, and a
// disabled test, which the listing shows.
#include <gtest/gtest.h>

#include <map>
#include <ostream>
#include <string>
#include <tuple>
#include <vector>

template <typename T>
class Typed : public testing::Test {};

using LongType = std::tuple<std::map<std::string, std::vector<std::pair<int, std::string>>>,
                            std::vector<std::map<long, std::vector<unsigned char>>>>;
using Types = testing::Types<int, LongType>;
TYPED_TEST_SUITE(Typed, Types);
TYPED_TEST(Typed, HasASize) { EXPECT_GT(sizeof(TypeParam), 0u); }
TYPED_TEST(Typed, DISABLED_Later) {}

class Valued : public testing::TestWithParam<std::string> {};
TEST_P(Valued, IsText) { EXPECT_FALSE(GetParam().empty()); }
INSTANTIATE_TEST_SUITE_P(Texts, Valued,
                         testing::Values(std::string("short"), std::string("two\nlines"),
                                         std::string(300, 'v'), std::string(248, 'w') + "\n\nend"));

// Printed across lines by its own printer, as GoogleTest's printers never
// print a string.
struct Drawing {
  int lines;
};
void PrintTo(const Drawing& drawing, std::ostream* out) {
  for (int i = 0; i < drawing.lines; ++i) *out << std::string(40, '#') << "\n";
}
class Drawn : public testing::TestWithParam<Drawing> {};
TEST_P(Drawn, HasLines) { EXPECT_GT(GetParam().lines, 0); }
INSTANTIATE_TEST_SUITE_P(Drawings, Drawn, testing::Values(Drawing{2}, Drawing{6}, Drawing{7}));

TEST(Plain, Runs) {}
TEST(DISABLED_Plain, Waits) {}
