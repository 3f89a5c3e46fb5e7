// A benchmark, and two cases that must not overlap: both change the
// process's environment, which every case shares.
#include <algorithm>
#include <bridle/harness/check.hpp>
#include <bridle/harness/meter.hpp>
#include <bridle/harness/registry.hpp>
#include <cstdlib>
#include <numeric>
#include <string>
#include <vector>

BRIDLE_BENCHMARK(sorts_a_thousand_numbers) {
  std::vector<int> numbers(1000);
  std::iota(numbers.rbegin(), numbers.rend(), 0);
  meter.measure([&] {
    std::vector<int> copy = numbers;
    std::ranges::sort(copy);
    bridle::keep(copy);
  });
}

BRIDLE_CASE(sets_the_language, .group = "environment") {
  ::setenv("EXAMPLE_LANGUAGE", "en", 1);
  BRIDLE_CHECK(std::string(std::getenv("EXAMPLE_LANGUAGE")) == "en");
}

BRIDLE_CASE(clears_the_language, .group = "environment") {
  ::unsetenv("EXAMPLE_LANGUAGE");
  BRIDLE_CHECK(std::getenv("EXAMPLE_LANGUAGE") == nullptr);
}
