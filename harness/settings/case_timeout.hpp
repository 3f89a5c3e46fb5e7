#pragma once

#include <chrono>
#include <expected>
#include <optional>
#include <string>

#include "bridle/harness/settings/variables.hpp"

namespace bridle {

/// The deadline of each case from HARNESS_CASE_TIMEOUT, in seconds as a
/// positive decimal ("2", "0.5"): none when it is unset or 0; the text of an
/// error for anything else.
std::expected<std::optional<std::chrono::nanoseconds>, std::string> case_timeout_from_environment(
    const HarnessEnvironment& environment);

}  // namespace bridle
