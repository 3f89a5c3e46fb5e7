#include "bridle/harness/settings/repetition.hpp"

#include <optional>

#include "bridle/harness/settings/variable_reading.hpp"
#include "bridle/harness/text/number.hpp"

namespace bridle {
namespace {

/// The variable as a count of at least `least`; unset or empty is nothing.
/// A million runs of a case is past any use and keeps the counts small.
std::expected<std::optional<std::uint64_t>, std::string> count_variable(const char* name,
                                                                        std::uint64_t least,
                                                                        std::string_view form) {
  auto value = environment_value(name);
  if (!value) return std::nullopt;
  auto number = parse_number(*value);
  if (!number || *number < least || *number > 1'000'000) {
    return std::unexpected(std::string(name) + " is `" + *value + "`, should be " +
                           std::string(form));
  }
  return *number;
}

}  // namespace

std::expected<Repetition, std::string> repetition_from_environment() {
  Repetition repetition;
  auto retries =
      count_variable("HARNESS_RETRIES", 0, "a number of tries after the first, up to 1000000");
  if (!retries) return std::unexpected(retries.error());
  repetition.retries = retries->value_or(0);
  auto repeat = count_variable("HARNESS_REPEAT", 1, "a number of runs from 1 to 1000000");
  if (!repeat) return std::unexpected(repeat.error());
  repetition.repeat = repeat->value_or(1);
  if (auto flaky = environment_value("HARNESS_FLAKY_RESULT")) {
    if (*flaky != "pass" && *flaky != "fail") {
      return std::unexpected("HARNESS_FLAKY_RESULT is `" + *flaky +
                             "`, should be `pass` or `fail`");
    }
    repetition.flaky_fails = *flaky == "fail";
  }
  return repetition;
}

}  // namespace bridle
