// The main of the registered benchmark suite and the case that sorts first:
// with BENCH_REPORT_FIRST naming a file, that case appends to it a line with
// how many microseconds passed from the start of main to its own start, the
// harness's own start-up (BENCH_REPORT_FIRST=/dev/stderr shows it).
#include <chrono>
#include <cstdlib>
#include <fstream>

#include "bridle/harness/registry.hpp"

namespace {

std::chrono::steady_clock::time_point main_started;

}  // namespace

BRIDLE_CASE(case_000000_first) {
  const auto elapsed = std::chrono::steady_clock::now() - main_started;
  const char* report = std::getenv("BENCH_REPORT_FIRST");
  if (report == nullptr) return;
  std::ofstream(report, std::ios::app)
      << std::chrono::duration_cast<std::chrono::microseconds>(elapsed).count() << "\n";
}

int main(int argc, char** argv) {
  main_started = std::chrono::steady_clock::now();
  return bridle::registered_main(argc, argv);
}
