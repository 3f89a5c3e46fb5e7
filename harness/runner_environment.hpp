#pragma once

#include <expected>
#include <string>

#include "bridle/harness/settings.hpp"

namespace bridle {

/// Takes what a test runner says through the environment into the settings:
/// the shard to run (HARNESS_PARTITION, Bazel's and GoogleTest's shard
/// variables) and Bazel's name filter (TESTBRIDGE_TEST_ONLY, one more filter
/// as on the command line). An error text names the variable.
std::expected<void, std::string> read_runner_environment(Settings& settings);

/// Creates or touches a shard runner's status file (TEST_SHARD_STATUS_FILE,
/// GTEST_SHARD_STATUS_FILE), telling it that the program shards. An error
/// text names the variable.
std::expected<void, std::string> touch_shard_status_files();

}  // namespace bridle
