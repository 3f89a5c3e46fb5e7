#include "bridle/harness/settings/partition.hpp"

#include <algorithm>
#include <numeric>

#include "bridle/harness/text/number.hpp"
#include "bridle/harness/text/siphash.hpp"

namespace bridle {
namespace {

// Fixed keys: a case stays in its shard from one run, build and machine to
// the next.
constexpr std::uint64_t kHashKey0 = 0x6272'6964'6c65'2d70;
constexpr std::uint64_t kHashKey1 = 0x6172'7469'7469'6f6e;

std::expected<std::uint64_t, std::string> number_in(std::string_view text) {
  auto number = parse_number(text);
  if (!number) return std::unexpected(std::string(number_error_text(number.error())));
  return *number;
}

std::expected<Partition, std::string> read_partition_variable(const std::string& value) {
  auto bad = [&] { return std::unexpected(bad_variable_value(Variable::partition, value)); };
  Partition partition;
  std::string_view rest = value;
  if (rest.starts_with("hash:")) {
    partition.mode = Partition::Mode::hash;
    rest.remove_prefix(5);
  } else if (rest.starts_with("slice:")) {
    partition.mode = Partition::Mode::slice;
    rest.remove_prefix(6);
  } else if (rest.starts_with("order:")) {
    partition.mode = Partition::Mode::order;
    rest.remove_prefix(6);
  } else {
    return bad();
  }
  const std::size_t slash = rest.find('/');
  if (slash == std::string_view::npos) return bad();
  auto shard = number_in(rest.substr(0, slash));
  auto count = number_in(rest.substr(slash + 1));
  if (!shard || !count || *shard == 0 || *count == 0 || *shard > *count) return bad();
  partition.index = static_cast<std::size_t>(*shard - 1);
  partition.count = static_cast<std::size_t>(*count);
  return partition;
}

/// A runner's pair of variables: the shard count and the index from 0.
std::expected<std::optional<Partition>, std::string> read_runner_variables(
    const HarnessEnvironment& environment, Variable total_variable, Variable index_variable) {
  auto total_read = environment.text(total_variable);
  if (!total_read) return std::unexpected(total_read.error());
  auto index_read = environment.text(index_variable);
  if (!index_read) return std::unexpected(index_read.error());
  const std::optional<std::string>& total_text = *total_read;
  const std::optional<std::string>& index_text = *index_read;
  const std::string total_name(variable_name(total_variable));
  const std::string index_name(variable_name(index_variable));
  // Neither variable set means this runner does not shard, and the caller goes on. One alone is an
  // error, because ignoring it would leave this process running the whole selection.
  if (!total_text && !index_text) return std::nullopt;
  if (!total_text || !index_text) {
    return std::unexpected((total_text ? index_name : total_name) + " is not set, but " +
                           (total_text ? total_name : index_name) + " is: a sharded run sets both");
  }
  auto total = number_in(*total_text);
  // This comes before the index, whose test and message need a total above 0.
  if (!total || *total == 0) {
    return std::unexpected(bad_variable_value(total_variable, *total_text));
  }
  auto index = number_in(*index_text);
  if (!index || *index >= *total) {
    return std::unexpected(index_name + " is `" + *index_text +
                           "`, should be a shard index from 0 to " + std::to_string(*total - 1) +
                           " (" + total_name + " is " + *total_text + ")");
  }
  Partition partition;
  partition.mode = Partition::Mode::slice;
  partition.index = static_cast<std::size_t>(*index);
  partition.count = static_cast<std::size_t>(*total);
  return partition;
}

// A fresh hasher for each name keeps the result free of the names hashed before it.
std::uint64_t name_hash(std::string_view name) {
  SipHasher13 hasher(kHashKey0, kHashKey1);
  hasher.write(name);
  return hasher.finish();
}

}  // namespace

std::expected<std::optional<Partition>, std::string> partition_from_environment(
    const HarnessEnvironment& environment) {
  auto value = environment.text(Variable::partition);
  if (!value) return std::unexpected(value.error());
  if (*value) {
    auto partition = read_partition_variable(**value);
    if (!partition) return std::unexpected(partition.error());
    return *partition;
  }
  auto bazel =
      read_runner_variables(environment, Variable::bazel_total_shards, Variable::bazel_shard_index);
  // Returns both an error and a partition found; only an unset pair falls through, so a bad Bazel
  // value is not hidden by a good GoogleTest one.
  if (!bazel || *bazel) return bazel;
  return read_runner_variables(environment, Variable::gtest_total_shards,
                               Variable::gtest_shard_index);
}

// share[i] answers for names[i] in the caller's order. The partition's count must be above 0.
std::vector<bool> shard_share(const Partition& partition, std::span<const std::string_view> names) {
  std::vector<bool> share(names.size());
  if (partition.mode == Partition::Mode::hash) {
    for (std::size_t i = 0; i < names.size(); ++i) {
      share[i] = name_hash(names[i]) % partition.count == partition.index;
    }
    return share;
  }
  // Tables are sorted by name as a rule: the sort is for those that are not.
  std::vector<std::size_t> by_name(names.size());
  std::iota(by_name.begin(), by_name.end(), std::size_t{0});
  if (!std::ranges::is_sorted(names)) {
    // Sorts positions rather than names, so the answers can go back to the caller's order. Being
    // stable, it deals equal names in the order they were given.
    std::ranges::stable_sort(by_name, {}, [&](std::size_t i) { return names[i]; });
  }
  // For d, a, c, b, e the positions by name are 1, 3, 2, 0, 4. Shard 0 of 2 takes ranks 0, 2 and
  // 4, which marks positions 1, 2 and 4: a, c and e.
  for (std::size_t rank = 0; rank < by_name.size(); ++rank) {
    share[by_name[rank]] = rank % partition.count == partition.index;
  }
  return share;
}

std::vector<bool> shard_share_in_order(const Partition& partition, const std::vector<bool>& runs) {
  std::vector<bool> share(runs.size());
  // The turn is the count of running cases before this one: a case that
  // does not run is dealt to the shard whose turn it is, and the turn stays.
  std::size_t turn = 0;
  for (std::size_t i = 0; i < runs.size(); ++i) {
    share[i] = turn % partition.count == partition.index;
    if (runs[i]) ++turn;
  }
  return share;
}

std::string partition_text(const Partition& partition) {
  std::string_view mode;
  switch (partition.mode) {
    case Partition::Mode::hash:
      mode = "hash:";
      break;
    case Partition::Mode::slice:
      mode = "slice:";
      break;
    case Partition::Mode::order:
      mode = "order:";
      break;
  }
  return std::string(mode) + std::to_string(partition.index + 1) + "/" +
         std::to_string(partition.count);
}

}  // namespace bridle
