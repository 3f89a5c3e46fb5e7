#pragma once

#include <chrono>

namespace bridle::platform {

/// The steady clock's time as the system last ticked it: up to a few
/// milliseconds behind `steady_clock::now()`, and much cheaper to read. For
/// deadlines measured in seconds that are taken once per case.
std::chrono::steady_clock::time_point coarse_steady_now();

}  // namespace bridle::platform
