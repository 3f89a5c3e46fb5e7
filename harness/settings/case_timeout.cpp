#include "bridle/harness/settings/case_timeout.hpp"

#include <algorithm>
#include <charconv>

#include "bridle/harness/settings/variable_reading.hpp"

namespace bridle {
namespace {

constexpr const char* kVariable = "HARNESS_CASE_TIMEOUT";
/// Past a year a deadline means none; the cap keeps the arithmetic in range.
constexpr double kLongestSeconds = 365.0 * 24 * 3600;

bool is_plain_decimal(std::string_view text) {
  std::size_t digits = std::ranges::count_if(text, [](char c) { return c >= '0' && c <= '9'; });
  std::size_t points = std::ranges::count(text, '.');
  return digits > 0 && points <= 1 && digits + points == text.size();
}

}  // namespace

std::expected<std::optional<std::chrono::nanoseconds>, std::string>
case_timeout_from_environment() {
  auto text = environment_text(kVariable);
  if (!text) return std::nullopt;
  double seconds = -1;
  if (is_plain_decimal(*text)) {
    auto [end, error] = std::from_chars(text->data(), text->data() + text->size(), seconds);
    if (error != std::errc() || end != text->data() + text->size()) seconds = -1;
  }
  if (seconds < 0) {
    return std::unexpected(std::string(kVariable) +
                           " must be a number of seconds such as 2 or 0.5 (0: no deadline), not `" +
                           *text + "`");
  }
  if (seconds == 0 || seconds > kLongestSeconds) return std::nullopt;
  return std::chrono::nanoseconds(static_cast<long long>(seconds * 1e9));
}

}  // namespace bridle
