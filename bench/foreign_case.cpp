#include "bench/foreign_case.hpp"

#include <chrono>
#include <cstdlib>

namespace {

long number_variable(const char* name, long otherwise) {
  const char* text = std::getenv(name);
  return text == nullptr || *text == '\0' ? otherwise : std::strtol(text, nullptr, 10);
}

volatile int* volatile null_pointer = nullptr;

}  // namespace

void bench_foreign_case(int number) {
  static const long spin_us = number_variable("BENCH_SPIN_US", 0);
  static const long crash_at = number_variable("BENCH_CRASH_AT", -1);
  if (number == crash_at) *null_pointer = 1;
  if (spin_us <= 0) return;
  // Processor time, not sleep: workers on two cores have real work to share.
  const auto until = std::chrono::steady_clock::now() + std::chrono::microseconds(spin_us);
  while (std::chrono::steady_clock::now() < until) {
  }
}
