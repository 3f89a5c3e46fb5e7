// Benchmarks beside a plain case: one that measures, one whose work fails a
// check, one that never measures, and a case marked as a benchmark that has
// no measuring handle, whose whole body is measured.
#include <numeric>
#include <vector>

#include "bridle/harness/check.hpp"
#include "bridle/harness/meter.hpp"

namespace {

int runs_of_plain_benchmark = 0;

}  // namespace

BRIDLE_BENCHMARK(sums_a_hundred) {
  std::vector<int> numbers(100);
  std::iota(numbers.begin(), numbers.end(), 1);
  meter.measure([&] { bridle::keep(std::accumulate(numbers.begin(), numbers.end(), 0)); });
}

BRIDLE_BENCHMARK(fails_while_measured) {
  int round = 0;
  meter.measure([&] { bridle::check_ne(++round, 3, "the third round fails"); });
}

BRIDLE_BENCHMARK(never_measures) {}

BRIDLE_CASE(whole_body_measured, .benchmark = true) { bridle::keep(++runs_of_plain_benchmark); }

BRIDLE_CASE(plain_case) { bridle::check_eq(1 + 1, 2); }
