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
    hasher.write(entry.descriptor->name);
    hasher.write("\xFF");
    hasher.write_u64(0);
  }
  return hasher.finish();
}

/// A case the filters, skips and ignored mode keep, with its ignore flag
/// as the mode leaves it.
struct Kept {
  const CaseDescriptor* descriptor;
  bool ignore;
};

/// Hands each case that the filters, skips and ignored mode keep to `keep`,
/// in table order.
template <class Keep>
void each_selected(const Settings& settings, CaseTable table, Keep keep) {
  for (const CaseDescriptor& entry : table) {
    if (!settings.filters.empty() && !any_matches(settings, settings.filters, entry.name)) continue;
    if (any_matches(settings, settings.skip, entry.name)) continue;
    if (settings.exclude_should_panic && entry.should_panic.mode != ShouldPanic::Mode::no) continue;
    bool ignore = entry.ignore;
    switch (settings.run_ignored) {
      case RunIgnored::no:
        break;
      case RunIgnored::include:
        ignore = false;
        break;
      case RunIgnored::only:
        if (!ignore) continue;
        ignore = false;
        break;
    }
    keep(Kept{&entry, ignore});
  }
}

/// Whether each selected case is in the partition's shard: by name, or in
/// table order by whether it runs.
std::vector<bool> share_of(const Partition& partition, const std::vector<Kept>& selected) {
  if (partition.mode == Partition::Mode::order) {
    std::vector<bool> runs;
    runs.reserve(selected.size());
    for (const Kept& kept : selected) runs.push_back(!kept.ignore);
    return shard_share_in_order(partition, runs);
  }
  std::vector<std::string_view> names;
  names.reserve(selected.size());
  for (const Kept& kept : selected) names.push_back(kept.descriptor->name);
  return shard_share(partition, names);
}

/// The shard's share of the selection, in selection order.
std::vector<Kept> shard_of(const Settings& settings, CaseTable table) {
  std::vector<Kept> selected;
  selected.reserve(table.size());
  each_selected(settings, table, [&](Kept kept) { selected.push_back(kept); });
  const std::vector<bool> share = share_of(*settings.partition, selected);
  std::size_t in_share = 0;
  for (std::size_t i = 0; i < selected.size(); ++i) {
    if (share[i]) selected[in_share++] = selected[i];
  }
  selected.resize(in_share);
  return selected;
}

}  // namespace

std::vector<CaseDescriptor> select_cases(const Settings& settings, CaseTable table) {
  std::vector<CaseDescriptor> selected;
  auto keep = [&](Kept kept) {
    selected.push_back(*kept.descriptor);
    selected.back().ignore = kept.ignore;
  };
  if (settings.partition) {
    for (Kept kept : shard_of(settings, table)) keep(kept);
  } else {
    selected.reserve(table.size());
    each_selected(settings, table, keep);
  }
  return selected;
}

PreparedRun prepare_run(const Settings& settings, CaseTable table) {
  PreparedRun run;
  run.run_list.reserve(table.size());
  std::size_t sequence = 0;
  auto add = [&](Kept kept) {
    // Without --bench a benchmark runs as a plain case.
    const bool benchmark = settings.bench && kept.descriptor->benchmark;
    const CaseDescriptor* descriptor = kept.descriptor;
    if (kept.ignore != descriptor->ignore || benchmark != descriptor->benchmark) {
      CaseDescriptor& altered = run.altered.emplace_back(*descriptor);
      altered.ignore = kept.ignore;
      altered.benchmark = benchmark;
      descriptor = &altered;
    }
    auto& list = benchmark ? run.benchmark_list : run.run_list;
    list.push_back({sequence++, descriptor});
  };
  // A shard is taken from the whole selection, before any shuffle. The
  // entries point into the table: a table of many cases is held once.
  if (settings.partition) {
    for (Kept kept : shard_of(settings, table)) add(kept);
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
