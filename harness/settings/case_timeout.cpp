#include "bridle/harness/settings/case_timeout.hpp"

#include <algorithm>
#include <charconv>

namespace bridle {
namespace {

/// Past a year a deadline means none; the cap keeps the arithmetic in range.
constexpr double kLongestSeconds = 365.0 * 24 * 3600;

/// Digits with at most one point, after an optional "+" as every number the
/// harness reads may have.
bool is_plain_decimal(std::string_view text) {
  std::size_t digits = std::ranges::count_if(text, [](char c) { return c >= '0' && c <= '9'; });
  std::size_t points = std::ranges::count(text, '.');
  return digits > 0 && points <= 1 && digits + points == text.size();
}

}  // namespace

std::expected<std::optional<std::chrono::nanoseconds>, std::string> case_timeout_from_environment(
    const HarnessEnvironment& environment) {
  auto read = environment.text(Variable::case_timeout);
  if (!read) return std::unexpected(read.error());
  if (!*read) return std::nullopt;
  const std::string& text = **read;
  std::string_view digits = text;
  if (digits.starts_with('+')) digits.remove_prefix(1);
  double seconds = -1;
  if (is_plain_decimal(digits)) {
    auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), seconds);
    if (error != std::errc() || end != digits.data() + digits.size()) seconds = -1;
  }
  if (seconds < 0) {
    return std::unexpected(std::string(variable_name(Variable::case_timeout)) + " must be " +
                           std::string(variable_form(Variable::case_timeout).form) + ", not `" +
                           text + "`");
  }
  if (seconds == 0 || seconds > kLongestSeconds) return std::nullopt;
  return std::chrono::nanoseconds(static_cast<long long>(seconds * 1e9));
}

}  // namespace bridle
