// A harness program with BENCH_CASES cases (10,000 when unset), for the
// whole-process measurements of the benchmark report. Each case returns at
// once, or spins for BENCH_SPIN_MS milliseconds of processor time when that is
// set, so that workers have real work to share.
#include <chrono>
#include <string>
#include <vector>

#include "bridle/harness/entry.hpp"
#include "bridle/harness/environment.hpp"
#include "bridle/platform/process.hpp"

namespace {

std::chrono::milliseconds spin_time{0};

harness::Outcome trivial() { return {}; }

harness::Outcome spin() {
  const auto until = std::chrono::steady_clock::now() + spin_time;
  volatile unsigned long long work = 0;
  while (std::chrono::steady_clock::now() < until) work = work + 1;
  return {};
}

}  // namespace

int main(int argc, char** argv) {
  const std::size_t count = harness::environment_count("BENCH_CASES").value_or(10'000);
  spin_time = std::chrono::milliseconds(harness::environment_count("BENCH_SPIN_MS").value_or(0));

  std::vector<std::string> names;
  names.reserve(count);
  for (std::size_t i = 0; i < count; ++i) names.push_back("case_" + std::to_string(100'000 + i));
  std::vector<harness::CaseDescriptor> table(count);
  for (std::size_t i = 0; i < count; ++i) {
    table[i].name = names[i];
    table[i].kind = harness::CaseKind::unit;
    table[i].run = spin_time.count() > 0 ? spin : trivial;
  }
  return harness::harness_main(platform::process_arguments(argc, argv), table);
}
