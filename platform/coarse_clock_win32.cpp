#include "bridle/platform/coarse_clock.hpp"

namespace bridle::platform {

// The performance counter the steady clock reads is cheap here.
std::chrono::steady_clock::time_point coarse_steady_now() {
  return std::chrono::steady_clock::now();
}

}  // namespace bridle::platform
