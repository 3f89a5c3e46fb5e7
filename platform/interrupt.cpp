/*
 * A one-way flag: once begin sets it, threads calling hold_if_interrupted sleep in one-second
 * rounds for good, as nothing here clears it.
 */
#include "bridle/platform/interrupt.hpp"

#include <atomic>
#include <chrono>
#include <thread>

namespace bridle::platform {
namespace {

std::atomic<bool> handling_interrupt{false};

}  // namespace

void hold_if_interrupted() {
  while (handling_interrupt.load()) std::this_thread::sleep_for(std::chrono::seconds(1));
}

namespace interruption {

void begin() { handling_interrupt.store(true); }

}  // namespace interruption
}  // namespace bridle::platform
