#include "bridle/harness/meter.hpp"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <vector>

namespace bridle {
namespace {

using Clock = std::chrono::steady_clock;
using Nanoseconds = std::chrono::duration<double, std::nano>;

// A batch long enough that the clock's resolution and the call of the batch
// are lost in it, and a budget that bounds a benchmark's samples: the median
// of thirty samples of ten milliseconds is stable to a few per cent on a
// quiet machine.
constexpr Nanoseconds kSampleTarget = std::chrono::milliseconds(10);
constexpr Nanoseconds kBudget = std::chrono::milliseconds(300);
constexpr std::size_t kMostSamples = 30;
constexpr std::size_t kFewestSamples = 5;
constexpr std::uint64_t kMostIterations = std::uint64_t{1} << 40;

double median_of(std::vector<double> values) {
  std::ranges::sort(values);
  const std::size_t middle = values.size() / 2;
  return values.size() % 2 == 1 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

double standard_deviation(const std::vector<double>& values) {
  if (values.size() < 2) return 0;
  double mean = 0;
  for (double value : values) mean += value;
  mean /= static_cast<double>(values.size());
  double squares = 0;
  for (double value : values) squares += (value - mean) * (value - mean);
  return std::sqrt(squares / static_cast<double>(values.size() - 1));
}

}  // namespace

void detail::keep_address(const volatile void*) noexcept {}

void Meter::measure_batches(void* work, Batch batch) {
  if (!measuring_) {
    batch(work, 1);
    return;
  }
  auto timed = [&](std::uint64_t iterations) {
    const auto start = Clock::now();
    batch(work, iterations);
    return Nanoseconds(Clock::now() - start);
  };

  // Grow the batch until it lasts a sample's length; each growth aims a
  // little past the target, by at most tenfold at a time.
  std::uint64_t iterations = 1;
  Nanoseconds elapsed = timed(iterations);
  while (elapsed < kSampleTarget && iterations < kMostIterations) {
    double factor = elapsed.count() > 0 ? kSampleTarget / elapsed * 1.2 : 10.0;
    factor = std::clamp(factor, 2.0, 10.0);
    iterations = static_cast<std::uint64_t>(std::ceil(static_cast<double>(iterations) * factor));
    elapsed = timed(iterations);
  }

  // A slow body gets fewer samples, but never too few for a spread.
  const auto fit = static_cast<std::size_t>(kBudget / std::max(elapsed, kSampleTarget));
  const std::size_t samples = std::clamp(fit, kFewestSamples, kMostSamples);
  std::vector<double> per_iteration;
  per_iteration.reserve(samples);
  for (std::size_t i = 0; i < samples; ++i) {
    per_iteration.push_back(timed(iterations).count() / static_cast<double>(iterations));
  }
  median_ns_ = median_of(per_iteration);
  deviation_ns_ = standard_deviation(per_iteration);
  iterations_ = iterations * samples;
  measured_ = true;
}

}  // namespace bridle
