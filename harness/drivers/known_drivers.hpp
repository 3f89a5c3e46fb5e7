#pragma once

#include <span>
#include <string_view>

#include "bridle/harness/drivers/framework_driver.hpp"

namespace bridle {

/// Every framework Bridle runs programs of, in the order they are asked.
std::span<const FrameworkDriver* const> known_drivers();

/// The driver whose framework printed this answer to its probe arguments;
/// none when no framework recognises it. Every driver probes with the same
/// arguments (`--help`), so one answer serves them all.
const FrameworkDriver* recognise_framework(std::string_view probe_answer);

}  // namespace bridle
