/*
 * Parses unsigned decimal text digit by digit and stops at the first problem, so an overflow is
 * reported even when a bad character follows it.
 */
#include "bridle/harness/text/number.hpp"

#include <limits>

namespace bridle {

std::string_view number_error_text(NumberError error) {
  switch (error) {
    case NumberError::empty:
      return "cannot parse integer from empty string";
    case NumberError::invalid_digit:
      return "invalid digit found in string";
    case NumberError::too_large:
      return "number too large to fit in target type";
  }
  return {};
}

std::expected<std::uint64_t, NumberError> parse_number(std::string_view text) {
  if (text.empty()) return std::unexpected(NumberError::empty);
  if (text.front() == '+') {
    text.remove_prefix(1);
    // A lone "+" counts as a bad digit, not as empty.
    if (text.empty()) return std::unexpected(NumberError::invalid_digit);
  }
  constexpr auto kMax = std::numeric_limits<std::uint64_t>::max();
  std::uint64_t value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return std::unexpected(NumberError::invalid_digit);
    auto digit = static_cast<std::uint64_t>(c - '0');
    // Tested before multiplying, as the product could wrap: after 1844674407370955161 a digit 5
    // still fits and gives the maximum, a 6 does not.
    if (value > (kMax - digit) / 10) return std::unexpected(NumberError::too_large);
    value = value * 10 + digit;
  }
  return value;
}

}  // namespace bridle
