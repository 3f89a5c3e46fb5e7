// Verdicts GoogleTest gives from outside a test's body: a disabled test, a
// fixture's SetUp that skips and TearDown that fails, a suite skipped in its
// SetUpTestSuite (its tests are skipped from 1.14 on; 1.13 runs their bodies),
// an exception and a fatal assertion; and a program that prints on both
// streams before main.
#include <gtest/gtest.h>

#include <cstdio>
#include <stdexcept>

// A line on each stream before main, so while the program lists its cases
// too: the listing is read past it.
namespace {
struct PrintsBeforeMain {
  PrintsBeforeMain() {
    std::fputs("a line on standard output before main\n", stdout);
    std::fputs("a line on standard error before main\n", stderr);
  }
} prints_before_main;
}  // namespace

TEST(Disabled, DISABLED_NeverRuns) { FAIL() << "a disabled test ran"; }

TEST(Throws, AnException) { throw std::runtime_error("thrown"); }

TEST(Fatal, StopsAtTheFirst) {
  ASSERT_EQ(1, 2);
  ADD_FAILURE() << "ran past a fatal failure";
}

class SkippedInSetUp : public testing::Test {
 protected:
  void SetUp() override { GTEST_SKIP() << "not set up"; }
};
TEST_F(SkippedInSetUp, NeverReachesItsBody) { FAIL() << "the body ran"; }

class FailsInTearDown : public testing::Test {
 protected:
  void TearDown() override { ADD_FAILURE() << "in TearDown"; }
};
TEST_F(FailsInTearDown, PassesItsBody) {}

class SkippedSuite : public testing::Test {
 protected:
  static void SetUpTestSuite() { GTEST_SKIP() << "the whole suite"; }
};
TEST_F(SkippedSuite, First) { FAIL() << "the body ran"; }
TEST_F(SkippedSuite, Second) { FAIL() << "the body ran"; }
