/*
 * Turns system errors into text and tests them portably. Comparing with std::errc goes through the
 * code's category, so the same test serves errno values and other codes whose category maps them.
 */
#include "bridle/platform/platform_error.hpp"

namespace bridle::platform {
namespace {

std::string without_trailing_period(std::string text) {
  // Strips a whole trailing run: "Access is denied.\r\n" becomes "Access is denied", and text of
  // only such characters becomes empty.
  while (!text.empty() &&
         (text.back() == '.' || text.back() == '\n' || text.back() == '\r' || text.back() == ' ')) {
    text.pop_back();
  }
  return text;
}

}  // namespace

std::string PlatformError::message() const {
  return call + ": " + without_trailing_period(code.message());
}

bool PlatformError::would_block() const {
  return code == std::errc::resource_unavailable_try_again ||
         code == std::errc::operation_would_block;
}

PlatformError make_errno_error(std::string call, int errno_value) {
  return {std::move(call), std::error_code(errno_value, std::generic_category())};
}

std::string describe(const std::error_code& code) {
  return "os error " + std::to_string(code.value()) + " (" + code.category().name() +
         "): " + without_trailing_period(code.message());
}

}  // namespace bridle::platform
