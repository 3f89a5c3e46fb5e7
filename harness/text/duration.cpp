/*
 * Builds durations from nanosecond or millisecond counts with `nanos` below 10^9, and formats them
 * by way of a double, so a text can be less exact than its value.
 */
#include "bridle/harness/text/duration.hpp"

#include <charconv>
#include <cstdio>

namespace bridle {
namespace {

std::string fixed_text(double seconds, int decimals) {
  char text[64];
  std::snprintf(text, sizeof text, "%.*fs", decimals, seconds);
  return text;
}

}  // namespace

Duration Duration::from_chrono(std::chrono::nanoseconds elapsed) {
  // A negative span counts as zero; the cast to unsigned would otherwise make it huge.
  auto count = static_cast<std::uint64_t>(std::max<std::int64_t>(elapsed.count(), 0));
  return {count / 1'000'000'000, static_cast<std::uint32_t>(count % 1'000'000'000)};
}

Duration Duration::from_millis(std::uint64_t millis) {
  // 1500 ms gives 1 s and 500,000,000 ns; the remainder never exceeds 999,000,000, which fits 32
  // bits.
  return {millis / 1000, static_cast<std::uint32_t>(millis % 1000 * 1'000'000)};
}

double Duration::as_seconds() const {
  return static_cast<double>(seconds) + static_cast<double>(nanos) / 1e9;
}

std::string execution_time_text(Duration duration) { return fixed_text(duration.as_seconds(), 3); }

std::string run_time_text(Duration duration) { return fixed_text(duration.as_seconds(), 2); }

std::string seconds_number_text(Duration duration) {
  char text[400];
  auto [end, failure] =
      std::to_chars(text, text + sizeof text, duration.as_seconds(), std::chars_format::fixed);
  return failure == std::errc{} ? std::string(text, end) : "0";
}

}  // namespace bridle
