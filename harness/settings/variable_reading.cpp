/*
 * Reads single variables through the platform and turns failures into an absent or false result,
 * without an error text. The flag and count readers build on environment_text, so undecodable
 * bytes look unset to them too.
 */
#include "bridle/harness/settings/variable_reading.hpp"

#include "bridle/harness/text/number.hpp"
#include "bridle/harness/text/utf8.hpp"
#include "bridle/platform/environment.hpp"

namespace bridle {

std::optional<std::string> environment_text(const char* name) {
  auto value = platform::environment_variable(name);
  if (!value || !is_valid_utf8(*value)) return std::nullopt;
  return value;
}

bool environment_flag(const char* name) {
  auto value = environment_text(name);
  // The comparison is exact, so `00` is true.
  return value && *value != "0";
}

std::optional<std::uint64_t> environment_count(const char* name) {
  auto value = environment_text(name);
  if (!value) return std::nullopt;
  auto number = parse_number(*value);
  if (!number) return std::nullopt;
  return *number;
}

}  // namespace bridle
