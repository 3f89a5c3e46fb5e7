#pragma once

#include <cstddef>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "bridle/harness/settings/variables.hpp"

namespace bridle {

/// One shard of a selection split across machines: the shard `index` (from
/// 0) of `count`.
struct Partition {
  /// `hash`: a case's shard follows from its name alone, whatever else is
  /// selected. `slice`: the name-sorted selection is dealt out in turn.
  /// `order`: the selection is dealt out in turn in table order, as
  /// GoogleTest deals its shards: only a case that runs takes a turn, and
  /// one that does not (an ignored case) goes with the shard whose turn is
  /// next.
  enum class Mode { hash, slice, order };
  Mode mode = Mode::hash;
  std::size_t index = 0;
  std::size_t count = 1;
};

/// The partition the environment asks for: HARNESS_PARTITION
/// ("hash:K/N", "slice:K/N" or "order:K/N", K from 1), else Bazel's TEST_TOTAL_SHARDS and
/// TEST_SHARD_INDEX, else GTEST_TOTAL_SHARDS and GTEST_SHARD_INDEX (index
/// from 0; dealt as slices); none when none is set. A bad value is an error
/// text that names the variable and the form it takes.
std::expected<std::optional<Partition>, std::string> partition_from_environment(
    const HarnessEnvironment& environment);

/// The partition as HARNESS_PARTITION gives it: "hash:K/N", "slice:K/N" or
/// "order:K/N".
std::string partition_text(const Partition& partition);

/// Whether each of the selected names, in their order, belongs to the shard.
std::vector<bool> shard_share(const Partition& partition, std::span<const std::string_view> names);

/// The same for the `order` mode, which needs no names: whether each of the
/// selected cases, in table order, belongs to the shard, given whether each
/// runs (GoogleTest's ShouldRunTestOnShard over its count of runnable tests).
std::vector<bool> shard_share_in_order(const Partition& partition, const std::vector<bool>& runs);

}  // namespace bridle
