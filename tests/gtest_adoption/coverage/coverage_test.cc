// Tests whose lines a coverage run counts, built with --coverage natively
// and adopted: the lines counted are the same either way, in any number of
// worker processes. A death test's child keeps its counters where
// GoogleTest's does: when the statement ends it by exit, not when it
// aborts or lives.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>

namespace {

int Steps(long n) {
  int steps = 0;
  while (n != 1) {
    n = n % 2 == 0 ? n / 2 : 3 * n + 1;
    ++steps;  // counted
  }
  return steps;
}

void ExitAfterCounting() {
  Steps(6);  // counted
  std::exit(0);
}

void AbortAfterCounting() {
  std::fputs("dying\n", stderr);  // lost
  std::abort();
}

void LiveAfterCounting() {
  std::fputs("living\n", stderr);  // lost
}

class Counted : public testing::Test {
 protected:
  void SetUp() override { start_ = 27; }  // counted
  long start_ = 0;
};

TEST_F(Counted, Passes) { EXPECT_EQ(Steps(start_), 111); }  // counted

TEST(Coverage, Fails) {
  EXPECT_EQ(Steps(3), 8);  // counted
  ASSERT_EQ(Steps(5), 0);  // counted
  Steps(9);
}

TEST(Coverage, DiesByExit) { EXPECT_EXIT(ExitAfterCounting(), testing::ExitedWithCode(0), ""); }

TEST(Coverage, DiesByAbort) { EXPECT_DEATH(AbortAfterCounting(), "dying"); }

TEST(Coverage, StatementLives) { EXPECT_DEATH(LiveAfterCounting(), ""); }

}  // namespace
