#pragma once

#include <cstdint>
#include <expected>
#include <string>

#include "bridle/harness/settings/variables.hpp"

namespace bridle {

/// How often the cases of a run run: again after a failure, and over.
struct Repetition {
  /// How many more times a failed case runs before it counts as failed.
  std::uint64_t retries = 0;
  /// A case that failed and then passed on a retry (a flaky case) counts as
  /// failed, with its last failure, instead of passed.
  bool flaky_fails = false;
  /// How many times each selected case runs.
  std::uint64_t repeat = 1;

  /// The most tries one run of a case takes.
  std::uint64_t most_tries() const { return retries + 1; }
};

/// The repetition the environment asks for: HARNESS_RETRIES (a count),
/// HARNESS_FLAKY_RESULT (`pass` or `fail`) and HARNESS_REPEAT (a count above
/// 0). A bad value is an error text that names the variable and the form it
/// takes.
std::expected<Repetition, std::string> repetition_from_environment(
    const HarnessEnvironment& environment);

}  // namespace bridle
