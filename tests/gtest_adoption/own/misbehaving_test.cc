// Cases that end or stall the process that runs them; each costs only its
// own result.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <thread>

namespace {

TEST(Misbehaving, Crash) {
  volatile int* nowhere = nullptr;
  *nowhere = 1;
}

TEST(Misbehaving, ExitWithSuccess) { std::exit(0); }

TEST(Misbehaving, Hang) {
  for (;;) std::this_thread::sleep_for(std::chrono::seconds(1));
}

TEST(Misbehaving, PassesAfterTheOthers) { SUCCEED(); }

}  // namespace
