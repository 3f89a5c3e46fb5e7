#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <optional>
#include <vector>

#include "bridle/harness/case_table.hpp"
#include "bridle/harness/settings/settings.hpp"

namespace bridle {

/// A selected case with its position in selection order.
struct RunEntry {
  std::size_t sequence = 0;
  /// The table's descriptor, or the prepared run's copy where selection
  /// changed it; either outlives the run.
  const CaseDescriptor* descriptor = nullptr;
};

/// What a run takes from selection.
struct PreparedRun {
  /// Plain cases, in start order.
  std::vector<RunEntry> run_list;
  /// Benchmarks, when --bench keeps them apart, in selection order.
  std::vector<RunEntry> benchmark_list;
  std::size_t filtered_out = 0;
  std::optional<std::uint64_t> shuffle_seed;
  /// The descriptors selection changed (an ignored case run anyway, a
  /// benchmark run as a plain case), which entries point to. A deque keeps
  /// them in place as it grows and as the prepared run moves.
  std::deque<CaseDescriptor> altered;

  /// How many sequence numbers the run's cases take: the supervisor and a
  /// worker number them alike, each in its own process.
  std::size_t case_count() const { return run_list.size() + benchmark_list.size(); }

  PreparedRun() = default;
  PreparedRun(PreparedRun&&) = default;
  PreparedRun& operator=(PreparedRun&&) = default;
  PreparedRun(const PreparedRun&) = delete;
  PreparedRun& operator=(const PreparedRun&) = delete;
};

/// The table's entries that pass the name filters, the skip filters, the
/// should-panic exclusion and the ignored mode, in table order. Selection may
/// clear an entry's ignore flag; the table is never changed.
std::vector<CaseDescriptor> select_cases(const Settings& settings, CaseTable table);

/// Selects, splits off benchmarks, draws the seed and shuffles the run list.
PreparedRun prepare_run(const Settings& settings, CaseTable table);

/// Reorders the run list reproducibly from the seed and the list's names.
void shuffle_cases(std::uint64_t seed, std::vector<RunEntry>& run_list);

}  // namespace bridle
