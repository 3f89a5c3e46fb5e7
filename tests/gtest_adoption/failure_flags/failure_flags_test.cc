// Tests for GoogleTest's flags that change what a failure or an exception
// does (--gtest_break_on_failure, --gtest_throw_on_failure,
// --gtest_catch_exceptions=0) and for --gtest_flagfile: one passes, one
// fails an expectation and goes on, one throws. Each says on standard
// output how far it got, so that a run shows where a failure stopped it.
#include <gtest/gtest.h>

#include <cstdio>
#include <stdexcept>

namespace {

TEST(FailureFlags, Passes) { std::puts("Passes: done"); }

TEST(FailureFlags, FailsAndGoesOn) {
  EXPECT_EQ(1, 2) << "the failure";
  std::puts("FailsAndGoesOn: after the failure");
}

TEST(FailureFlags, Throws) {
  std::fflush(stdout);
  throw std::runtime_error("thrown by the test");
}

TEST(FailureFlagsAfter, AlsoPasses) { std::puts("AlsoPasses: done"); }

}  // namespace
