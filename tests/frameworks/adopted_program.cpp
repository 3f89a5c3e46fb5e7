// A GoogleTest suite as its users write it, built against Bridle's
// GoogleTest adoption: every way a case ends, for `bridle run` to run by
// Bridle's own protocol.
#include <gtest/gtest.h>

#include <cstdlib>
#include <iostream>

TEST(Plain, Passes) { EXPECT_EQ(1 + 1, 2); }

TEST(Plain, Fails) {
  std::cout << "before the failure\n";
  EXPECT_EQ(1 + 1, 3) << "one and one";
}

TEST(Plain, Skips) { GTEST_SKIP() << "not here"; }

TEST(Plain, DISABLED_Waits) {}

TEST(Hostile, Aborts) {
  std::cout << "about to abort\n";
  std::abort();
}

TEST(Hostile, ExitsWithZero) { std::exit(0); }

class Numbers : public testing::TestWithParam<int> {};

TEST_P(Numbers, IsSmall) { EXPECT_LT(GetParam(), 3); }

INSTANTIATE_TEST_SUITE_P(Some, Numbers, testing::Values(1, 2, 3));
