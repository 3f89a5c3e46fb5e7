#pragma once

#include <expected>
#include <string>

#include "bridle/harness/settings/settings.hpp"
#include "bridle/harness/settings/variables.hpp"

namespace bridle::adoption {

/// A runner's shard variables (GTEST_TOTAL_SHARDS and GTEST_SHARD_INDEX,
/// or Bazel's, which come first) deal an adopted program's tests as
/// GoogleTest deals them: in registration order, each runnable test to the
/// next shard in turn. A native and an adopted build of one suite then run
/// the same tests in each shard of a matrix. HARNESS_PARTITION keeps the
/// mode it names.
std::expected<void, std::string> deal_shards_as_googletest(Settings& settings,
                                                           const HarnessEnvironment& environment);

/// Writes GTEST_SHARD_STATUS_FILE as GoogleTest does before it lists or
/// runs a test, which tells the runner the program knows its shard
/// variables: the file is created, emptied where it exists. The program's
/// exit status when it cannot be, after GoogleTest's message; nothing when
/// it is written or not asked for, and in a worker, which the runner did
/// not start.
std::optional<int> write_googletest_shard_status_file(const HarnessEnvironment& environment);

}  // namespace bridle::adoption
