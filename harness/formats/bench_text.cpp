/*
 * Turns nanosecond figures into text, padded and comma-grouped for the console line, plain
 * fixed-point for JSON.
 */
#include "bridle/harness/formats/bench_text.hpp"

#include <charconv>
#include <cmath>
#include <cstdio>

namespace bridle {
namespace {

// Holds up to 999,999,999; a longer median widens the line and is not cut.
constexpr std::size_t kFiguresWidth = 11;

std::string nanoseconds_text(double nanoseconds) {
  if (nanoseconds < 100) {
    char text[32];
    std::snprintf(text, sizeof text, "%.2f", nanoseconds);
    return text;
  }
  std::string digits = std::to_string(static_cast<unsigned long long>(std::llround(nanoseconds)));
  std::string grouped;
  for (std::size_t i = 0; i < digits.size(); ++i) {
    // A comma goes in where a multiple of three digits remains: 1234567 gets one at i = 1 and i =
    // 4.
    if (i != 0 && (digits.size() - i) % 3 == 0) grouped += ',';
    grouped += digits[i];
  }
  return grouped;
}

}  // namespace

std::string bench_figures_text(const Measurement& measurement) {
  std::string median = nanoseconds_text(measurement.median_ns);
  if (median.size() < kFiguresWidth) median.insert(0, kFiguresWidth - median.size(), ' ');
  return "bench: " + median + " ns/iter (+/- " + nanoseconds_text(measurement.deviation_ns) + ")";
}

std::string nanoseconds_number_text(double nanoseconds) {
  char text[64];
  // 1234.567 becomes 1234.57; to_chars then writes the shortest digits, so 2.704 ends as "2.7".
  const double hundredths = std::round(nanoseconds * 100) / 100;
  auto [end, error] = std::to_chars(text, text + sizeof text, hundredths, std::chars_format::fixed);
  if (error != std::errc()) return "0";
  return std::string(text, end);
}

}  // namespace bridle
