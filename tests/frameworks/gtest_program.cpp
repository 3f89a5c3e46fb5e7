// Cases of every kind a GoogleTest program has, for the drivers' end-to-end
// tests: their verdicts are compared with GoogleTest's own report.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <iostream>

TEST(Plain, Passes) { EXPECT_EQ(2, 1 + 1); }

TEST(Plain, Fails) { EXPECT_EQ(3, 1 + 1) << "one and one"; }

TEST(Plain, Skips) { GTEST_SKIP() << "not here"; }

TEST(Plain, PrintsOnBothStreams) {
  std::printf("to standard output, no newline");
  std::fflush(stdout);
  std::cerr << "to standard error\n";
}

TEST(Plain, FailsTwice) {
  ADD_FAILURE() << "first";
  ADD_FAILURE() << "second";
}

class Numbers : public ::testing::TestWithParam<int> {};
TEST_P(Numbers, IsSmall) { EXPECT_LT(GetParam(), 3); }
INSTANTIATE_TEST_SUITE_P(Some, Numbers, ::testing::Values(1, 2, 5));

template <typename T>
class Typed : public ::testing::Test {};
using TypedTypes = ::testing::Types<int, char>;
TYPED_TEST_SUITE(Typed, TypedTypes);
TYPED_TEST(Typed, HasSize) { EXPECT_GT(sizeof(TypeParam), 0u); }

// Cases that end their process: run only on their own.
TEST(Hostile, Aborts) { std::abort(); }

TEST(Hostile, ExitsWithZero) { std::exit(0); }
