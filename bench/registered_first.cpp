// The main of the registered benchmark suite and the case that sorts first:
// with BENCH_REPORT_FIRST set, that case writes how many microseconds passed
// from the start of main to its own start, the harness's own start-up.
#include <chrono>
#include <cstdlib>
#include <string>

#include "bridle/harness/registry.hpp"
#include "bridle/platform/terminal.hpp"

namespace {

std::chrono::steady_clock::time_point main_started;

}  // namespace

BRIDLE_CASE(case_000000_first) {
  const auto elapsed = std::chrono::steady_clock::now() - main_started;
  if (std::getenv("BENCH_REPORT_FIRST") == nullptr) return;
  (void)platform::write_all(
      platform::StdStream::error,
      std::to_string(std::chrono::duration_cast<std::chrono::microseconds>(elapsed).count()) +
          "\n");
}

int main(int argc, char** argv) {
  main_started = std::chrono::steady_clock::now();
  return harness::registered_main(argc, argv);
}
