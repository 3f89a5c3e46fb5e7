#include "runner/batch_stretches.hpp"

namespace bridle::runner {

std::vector<BatchRange> stretches_to_run(
    std::span<const ListedCase> listing,
    std::span<const std::optional<std::chrono::milliseconds>> deadlines, BatchRange range) {
  const auto deadline_of = [&](std::size_t position) {
    return deadlines.empty() ? std::nullopt : deadlines[position];
  };
  std::vector<BatchRange> stretches;
  BatchRange current;
  for (std::size_t i = range.first; i < range.first + range.count; ++i) {
    const bool joins = current.count > 0 && deadline_of(i) == deadline_of(current.first);
    if (current.count > 0 && (!listing[i].runs || !joins)) {
      stretches.push_back(current);
      current = {};
    }
    if (!listing[i].runs) continue;
    if (current.count == 0) current.first = i;
    ++current.count;
  }
  if (current.count > 0) stretches.push_back(current);
  return stretches;
}

BatchLimits limits_with_deadline(const BatchLimits& run,
                                 std::optional<std::chrono::milliseconds> own) {
  if (!own || (run.case_timeout && *run.case_timeout <= *own)) return run;
  return {.case_timeout = *own, .timeout_name = "TIMEOUT"};
}

}  // namespace bridle::runner
