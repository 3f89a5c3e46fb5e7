// Verdicts GoogleTest gives beyond the plain ones: a disabled test, a
// fixture's SetUp that skips and TearDown that fails, a suite skipped in its
// SetUpTestSuite (its tests are skipped from 1.14 on; 1.13 runs their bodies),
// an exception and a fatal assertion, death tests, output that looks like
// GoogleTest's, odd parameters; and a program that prints on both streams
// before main.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <string>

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

// Death tests start a process of the program of their own, selected by
// GoogleTest's internal flag, inside the batch's.
TEST(Death, Dies) { EXPECT_DEATH(std::abort(), ""); }
TEST(Death, DoesNotDie) { EXPECT_DEATH((void)0, ""); }
TEST(Death, ExitsWithItsCode) { EXPECT_EXIT(std::exit(3), testing::ExitedWithCode(3), ""); }

// What a test prints may look like GoogleTest's own lines.
TEST(Noise, PrintsGoogleTestsMarkers) {
  std::printf("[ RUN      ] Fake.Case\n[       OK ] Fake.Case (0 ms)\n[  FAILED  ] Noise.Other\n");
}

// Parameters whose printing holds a line feed or a comma, and names made by
// a generator.
class Strings : public testing::TestWithParam<std::string> {};
TEST_P(Strings, AreNotEmpty) { EXPECT_FALSE(GetParam().empty()); }
INSTANTIATE_TEST_SUITE_P(Odd, Strings, testing::Values("a\nb", "", "x, y"));
INSTANTIATE_TEST_SUITE_P(Named, Strings, testing::Values("p", "q"),
                         [](const testing::TestParamInfo<std::string>& info) {
                           return "named_" + info.param;
                         });
