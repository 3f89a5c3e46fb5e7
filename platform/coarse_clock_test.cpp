#include "bridle/platform/coarse_clock.hpp"

#include <gtest/gtest.h>

namespace {

using std::chrono::milliseconds;
using std::chrono::steady_clock;

// Read between two precise reads, the coarse time is the steady clock's:
// never ahead of it, and behind by a tick of the system's at most.
TEST(CoarseClock, ReadsTheSteadyClockAFewMillisecondsBehindAtMost) {
  for (int read = 0; read < 100; ++read) {
    const auto before = steady_clock::now();
    const auto coarse = bridle::platform::coarse_steady_now();
    const auto after = steady_clock::now();
    ASSERT_LE(coarse, after) << "read " << read;
    ASSERT_GE(coarse, before - milliseconds(20)) << "read " << read;
  }
}

}  // namespace
