#include "platform/thread.hpp"

#include <gtest/gtest.h>

#include <stdexcept>

namespace {

TEST(Thread, RunsBodyOnAnotherThreadAndReportsItsEnd) {
  unsigned long long seen = 0;
  auto thread =
      platform::start_thread("worker", 2 << 20, [&] { seen = platform::current_thread_id(); });
  ASSERT_TRUE(thread);
  EXPECT_FALSE(thread->join());
  EXPECT_NE(seen, 0u);
  EXPECT_NE(seen, platform::current_thread_id());
}

TEST(Thread, JoinTellsWhenTheBodyEndedByAnException) {
  auto thread =
      platform::start_thread("thrower", 2 << 20, [] { throw std::runtime_error("late"); });
  ASSERT_TRUE(thread);
  EXPECT_TRUE(thread->join());
}

// A stack smaller than the system's minimum is raised to it, not refused.
TEST(Thread, TinyStackSizeIsRaisedToTheMinimum) {
  auto thread = platform::start_thread("tiny", 1, [] {});
  ASSERT_TRUE(thread);
  thread->join();
}

TEST(Thread, AvailableParallelismIsPositive) {
  auto count = platform::available_parallelism();
  ASSERT_TRUE(count);
  EXPECT_GE(*count, 1u);
}

}  // namespace
