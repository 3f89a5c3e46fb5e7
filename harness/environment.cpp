/*
 * Reads environment variables as text; a value that is not valid UTF-8 is treated like an unset
 * one.
 */
#include "harness/environment.hpp"

#include <cstdlib>

#include "harness/utf8.hpp"

namespace harness {

std::optional<std::string> environment_text(const char* name) {
  const char* value = std::getenv(name);
  if (value == nullptr || !is_valid_utf8(value)) return std::nullopt;
  return std::string(value);
}

bool environment_flag(const char* name) {
  auto value = environment_text(name);
  // Text other than "0" turns the flag on, even "false".
  return value && *value != "0";
}

}  // namespace harness
