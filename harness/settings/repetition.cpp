/*
 * Builds a Repetition from three environment variables, read one after the other. The first bad
 * value ends the reading with its error text; a variable that is not set leaves its default.
 */
#include "bridle/harness/settings/repetition.hpp"

#include <optional>

namespace bridle {

// A million runs of a case is past any use and keeps the counts small.
constexpr std::uint64_t kMostRuns = 1'000'000;

std::expected<Repetition, std::string> repetition_from_environment(
    const HarnessEnvironment& environment) {
  Repetition repetition;
  auto retries = environment.number(Variable::retries, 0, kMostRuns);
  if (!retries) return std::unexpected(retries.error());
  repetition.retries = retries->value_or(0);
  // The lower bound is 1 here but 0 for retries: no retry is a fair choice, no run is not.
  auto repeat = environment.number(Variable::repeat, 1, kMostRuns);
  if (!repeat) return std::unexpected(repeat.error());
  repetition.repeat = repeat->value_or(1);
  auto flaky = environment.text(Variable::flaky_result);
  if (!flaky) return std::unexpected(flaky.error());
  if (*flaky) {
    // The match is exact, so "Fail" is an error.
    if (**flaky != "pass" && **flaky != "fail") {
      return std::unexpected(bad_variable_value(Variable::flaky_result, **flaky));
    }
    repetition.flaky_fails = **flaky == "fail";
  }
  return repetition;
}

}  // namespace bridle
