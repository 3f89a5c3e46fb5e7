#include "bridle/platform/thread.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <memory>
#include <stdexcept>
#include <thread>

namespace {

TEST(Thread, RunsBodyOnAnotherThreadAndReportsItsEnd) {
  unsigned long long seen = 0;
  auto thread = bridle::platform::start_thread(
      "worker", 2 << 20, [&] { seen = bridle::platform::current_thread_id(); });
  ASSERT_TRUE(thread);
  EXPECT_FALSE(thread->join());
  EXPECT_NE(seen, 0u);
  EXPECT_NE(seen, bridle::platform::current_thread_id());
}

TEST(Thread, JoinTellsWhenTheBodyEndedByAnException) {
  auto thread =
      bridle::platform::start_thread("thrower", 2 << 20, [] { throw std::runtime_error("late"); });
  ASSERT_TRUE(thread);
  EXPECT_TRUE(thread->join());
}

// A stack smaller than the system's minimum is raised to it, not refused.
TEST(Thread, TinyStackSizeIsRaisedToTheMinimum) {
  auto thread = bridle::platform::start_thread("tiny", 1, [] {});
  ASSERT_TRUE(thread);
  thread->join();
}

// A handle dropped unjoined lets the thread run on; once it ends, what its body
// held is freed (a run stopped early leaves such threads behind).
TEST(Thread, DroppedThreadRunsOnAndFreesItsBody) {
  auto token = std::make_shared<int>(0);
  std::promise<void> go;
  std::shared_future<void> started = go.get_future().share();
  std::promise<void> ran;
  auto finished = ran.get_future();
  {
    auto thread = bridle::platform::start_thread("dropped", 2 << 20, [token, started, &ran] {
      started.wait();
      ran.set_value();
    });
    ASSERT_TRUE(thread);
  }
  go.set_value();
  finished.wait();
  // The body is freed just after it returns; give that moment a generous bound.
  auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (token.use_count() > 1 && std::chrono::steady_clock::now() < give_up) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  EXPECT_EQ(token.use_count(), 1);
}

TEST(Thread, AvailableParallelismIsPositive) {
  auto count = bridle::platform::available_parallelism();
  ASSERT_TRUE(count);
  EXPECT_GE(*count, 1u);
}

}  // namespace
