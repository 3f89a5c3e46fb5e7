#pragma once

#include <chrono>
#include <compare>
#include <cstdint>
#include <string>

namespace bridle {

/// A duration of whole seconds and nanoseconds, exact over the full range of
/// millisecond counts that the threshold variables accept.
struct Duration {
  std::uint64_t seconds = 0;
  std::uint32_t nanos = 0;

  static Duration from_chrono(std::chrono::nanoseconds elapsed);
  static Duration from_millis(std::uint64_t millis);

  /// Whole seconds plus nanoseconds / 10^9, in double precision.
  double as_seconds() const;

  // Seconds first, then nanoseconds: exact to the nanosecond.
  auto operator<=>(const Duration&) const = default;
};

/// Seconds with exactly three decimals and "s", as in "0.512s".
std::string execution_time_text(Duration duration);
/// Seconds with exactly two decimals and "s", as in "1.23s".
std::string run_time_text(Duration duration);
/// The shortest decimal that reads back as the same double, never with an
/// exponent and without a point when whole: "1", "0.5", "0.000000001".
std::string seconds_number_text(Duration duration);

}  // namespace bridle
