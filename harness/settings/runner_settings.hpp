#pragma once

#include <expected>
#include <string>

#include "bridle/harness/settings/settings.hpp"
#include "bridle/harness/settings/variables.hpp"

namespace bridle {

/// Completes the settings with what the environment says of the run: the
/// shard to run (HARNESS_PARTITION, Bazel's and GoogleTest's shard
/// variables), Bazel's name filter (TESTBRIDGE_TEST_ONLY, one more filter as
/// on the command line), the retries and repeats, each case's deadline and
/// stack size, and whether the listing is for build tools. An error text
/// names the variable and its form.
std::expected<void, std::string> read_runner_settings(const HarnessEnvironment& environment,
                                                      Settings& settings);

}  // namespace bridle
