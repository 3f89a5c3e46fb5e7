#include "bridle/harness/run/selection.hpp"

#include <algorithm>
#include <chrono>

#include "bridle/harness/execution/process_end.hpp"
#include "bridle/harness/settings/partition.hpp"
#include "bridle/harness/text/siphash.hpp"

namespace bridle {
namespace {

bool matches(const Settings& settings, std::string_view filter, std::string_view name) {
  return settings.exact ? name == filter : name.find(filter) != std::string_view::npos;
}

bool any_matches(const Settings& settings, const std::vector<std::string>& filters,
                 std::string_view name) {
  return std::ranges::any_of(filters,
                             [&](const std::string& f) { return matches(settings, f, name); });
}

std::uint64_t seed_from_clock() {
  auto since_epoch = std::chrono::system_clock::now().time_since_epoch();
  auto nanos = std::chrono::duration_cast<std::chrono::nanoseconds>(since_epoch).count();
  if (nanos < 0) harness_abort("Failed to get system time: the clock reads before 1970-01-01");
  return static_cast<std::uint64_t>(nanos);
}

std::uint64_t names_hash(const std::vector<RunEntry>& run_list) {
  SipHasher13 hasher;
  hasher.write_u64(run_list.size());
  for (const auto& entry : run_list) {
    hasher.write_u64(2);
    hasher.write(entry.descriptor.name);
    hasher.write("\xFF");
    hasher.write_u64(0);
  }
  return hasher.finish();
}

/// Hands each case that the filters, skips and ignored mode keep to `keep`,
/// in table order, with its ignore flag as the mode leaves it.
template <class Keep>
void each_selected(const Settings& settings, CaseTable table, Keep keep) {
  for (const CaseDescriptor& entry : table) {
    if (!settings.filters.empty() && !any_matches(settings, settings.filters, entry.name)) continue;
    if (any_matches(settings, settings.skip, entry.name)) continue;
    if (settings.exclude_should_panic && entry.should_panic.mode != ShouldPanic::Mode::no) continue;
    CaseDescriptor kept = entry;
    switch (settings.run_ignored) {
      case RunIgnored::no:
        break;
      case RunIgnored::include:
        kept.ignore = false;
        break;
      case RunIgnored::only:
        if (!kept.ignore) continue;
        kept.ignore = false;
        break;
    }
    keep(kept);
  }
}

/// Keeps the shard's share of the selection, in selection order.
void keep_shard(const Partition& partition, std::vector<CaseDescriptor>& selected) {
  std::vector<std::string_view> names;
  names.reserve(selected.size());
  for (const auto& descriptor : selected) names.push_back(descriptor.name);
  const std::vector<bool> share = shard_share(partition, names);
  std::size_t kept = 0;
  for (std::size_t i = 0; i < selected.size(); ++i) {
    if (share[i]) selected[kept++] = selected[i];
  }
  selected.resize(kept);
}

}  // namespace

std::vector<CaseDescriptor> select_cases(const Settings& settings, CaseTable table) {
  std::vector<CaseDescriptor> selected;
  selected.reserve(table.size());
  each_selected(settings, table, [&](const CaseDescriptor& kept) { selected.push_back(kept); });
  if (settings.partition) keep_shard(*settings.partition, selected);
  return selected;
}

PreparedRun prepare_run(const Settings& settings, CaseTable table) {
  PreparedRun run;
  run.run_list.reserve(table.size());
  std::size_t sequence = 0;
  auto add = [&](CaseDescriptor descriptor) {
    // Without --bench a benchmark runs as a plain case.
    if (!settings.bench) descriptor.benchmark = false;
    auto& list = descriptor.benchmark ? run.benchmark_list : run.run_list;
    list.push_back({sequence++, descriptor});
  };
  // A shard is taken from the whole selection, before any shuffle. Without
  // one the cases go straight into the lists, without a selected copy of the
  // table on the side: a table of many cases is held once.
  if (settings.partition) {
    for (CaseDescriptor& descriptor : select_cases(settings, table)) add(descriptor);
  } else {
    each_selected(settings, table, add);
  }
  run.filtered_out = table.size() - sequence;
  if (settings.shuffle_seed) {
    run.shuffle_seed = settings.shuffle_seed;
  } else if (settings.shuffle) {
    run.shuffle_seed = seed_from_clock();
  }
  if (run.shuffle_seed) shuffle_cases(*run.shuffle_seed, run.run_list);
  return run;
}

void shuffle_cases(std::uint64_t seed, std::vector<RunEntry>& run_list) {
  const std::uint64_t hash = names_hash(run_list);
  const std::size_t n = run_list.size();
  std::uint64_t state = seed;
  for (std::size_t i = 0; i < n; ++i) {
    SipHasher13 hasher;
    hasher.write_u64(state);
    hasher.write_u64(hash);
    state = hasher.finish();
    std::size_t j = i + static_cast<std::size_t>(state % (n - i));
    if (j != i) std::swap(run_list[i], run_list[j]);
  }
}

}  // namespace bridle
