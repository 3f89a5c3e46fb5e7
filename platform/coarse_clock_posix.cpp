#include <time.h>

#include "bridle/platform/coarse_clock.hpp"

namespace bridle::platform {

// The steady clock reads CLOCK_MONOTONIC; its coarse twin counts from the
// same origin and needs no read of the hardware counter.
std::chrono::steady_clock::time_point coarse_steady_now() {
  timespec now{};
  if (::clock_gettime(CLOCK_MONOTONIC_COARSE, &now) != 0) return std::chrono::steady_clock::now();
  return std::chrono::steady_clock::time_point(
      std::chrono::duration_cast<std::chrono::steady_clock::duration>(
          std::chrono::seconds(now.tv_sec) + std::chrono::nanoseconds(now.tv_nsec)));
}

}  // namespace bridle::platform
