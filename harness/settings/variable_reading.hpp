#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace bridle {

// Readers of the variables of programs built beside the harness (the check
// program, the benchmarks and the tests' suites). The harness's own
// variables are read once, by the rule of settings/variables.hpp.

/// The value of an environment variable, or nothing when it is unset or its
/// value is not valid text (UTF-8).
std::optional<std::string> environment_text(const char* name);

/// Any value other than exactly "0" is true, the empty value included.
bool environment_flag(const char* name);

/// The variable read as a count (the harness's number syntax), or nothing when
/// it is unset or not a number.
std::optional<std::uint64_t> environment_count(const char* name);

}  // namespace bridle
