// What GoogleTest's checks report, case by case, under Bridle.
#include <gtest/gtest.h>

#include <string>

namespace {

int Twice(int n) { return n * 2; }

// A failed ASSERT_GT returns from this helper only; the calling case runs on unless it checks for
// the failure itself.
void ExpectPositive(int n) { ASSERT_GT(n, 0) << "in the helper"; }

TEST(Checks, Pass) { EXPECT_EQ(Twice(2), 4); }

// Both EXPECT checks fail without ending the body, so two failures are reported, each with the
// trace.
TEST(Checks, EqualityWithTraceAndMessage) {
  SCOPED_TRACE("the trace");
  EXPECT_EQ(Twice(2), 5) << "the message";
  EXPECT_TRUE(false);
}

TEST(Checks, AssertEndsTheBody) {
  ASSERT_EQ(1, 2);
  ADD_FAILURE() << "never reached";
}

TEST(Checks, FatalFailureInHelper) {
  ASSERT_NO_FATAL_FAILURE(ExpectPositive(-1));
  ADD_FAILURE() << "never reached";
}

TEST(Checks, HasFatalFailureAnswersForThisCase) {
  ExpectPositive(-1);
  if (HasFatalFailure()) return;
  ADD_FAILURE() << "HasFatalFailure() said no";
}

TEST(Checks, NoFailureOfAnEarlierCaseLeaks) {
  EXPECT_FALSE(HasFailure());
  EXPECT_FALSE(HasFatalFailure());
}

TEST(Checks, UncaughtException) { throw std::runtime_error("the exception's text"); }

// GTEST_SKIP returns from the body, so the failure below it is not reached.
TEST(Checks, Skipped) {
  GTEST_SKIP() << "not on this machine";
  ADD_FAILURE() << "never reached";
}

TEST(Checks, DISABLED_NotRun) { ADD_FAILURE() << "a disabled case ran"; }

}  // namespace
