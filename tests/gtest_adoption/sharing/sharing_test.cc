// Test suites that may share a process beside suites that may not: what a
// case of each finds running beside it.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <thread>

namespace {

/// Cases of this program running now: of every suite, and of the serial
/// suite.
std::atomic<int> running{0};
std::atomic<int> alone_running{0};

struct Running {
  explicit Running(std::atomic<int>& counter = running) : counter_(counter) { ++counter_; }
  ~Running() { --counter_; }
  std::atomic<int>& counter_;
};

/// Meeting cases running now, and whether two of them ever ran at once.
std::atomic<int> meeting{0};
std::atomic<bool> met{false};

/// Waits up to a second for the other meeting case to run at the same
/// time: only cases that run side by side meet.
bool MeetsTheOther() {
  Running now(meeting);
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(1);
  while (!met && std::chrono::steady_clock::now() < until) {
    if (meeting >= 2) met = true;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return met;
}

TEST(SideBySide, First) {
  Running now;
  EXPECT_TRUE(MeetsTheOther()) << "ran alone";
}

TEST(SideBySide, Second) {
  Running now;
  EXPECT_TRUE(MeetsTheOther()) << "ran alone";
}

// Still running as the serial suite's first case comes up, which must wait.
TEST(SideBySide, Slow) {
  Running now;
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
}

TEST(SideBySide, DeathTest) { EXPECT_DEATH(std::abort(), ""); }

TEST(Alone, NothingRunsBesideIt) {
  Running now;
  Running alone(alone_running);
  for (int look = 0; look < 50; ++look) {
    ASSERT_EQ(running, 1) << "a case ran beside it";
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
}

TEST(Alone, DeathTest) { EXPECT_DEATH(std::abort(), ""); }

// Comes after the serial suite, and must not run beside its cases.
TEST(SideBySideLater, NothingAloneRunsBesideIt) {
  for (int look = 0; look < 20; ++look) {
    ASSERT_EQ(alone_running, 0) << "a case of a serial suite ran beside it";
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
}

}  // namespace
