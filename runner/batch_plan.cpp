#include "runner/batch_plan.hpp"

#include <algorithm>

namespace bridle::runner {

std::vector<BatchRange> plan_batches(std::span<const ListedCase> cases,
                                     const FrameworkDriver& driver, std::size_t workers) {
  const auto runnable = static_cast<std::size_t>(
      std::ranges::count_if(cases, [](const auto& listed) { return listed.runs; }));
  // A listing the framework would rather run whole is one batch.
  const std::size_t wanted =
      driver.splits_listing(cases.size()) ? 2 * std::max<std::size_t>(1, workers) : 1;
  const std::size_t batches_wanted = std::min(wanted, std::max<std::size_t>(1, runnable));
  // Balanced as Catch2 cuts its shards: equal sizes, the first batches a
  // case longer where the cases do not divide evenly; so a batch of a
  // listing of independent cases is one of Catch2's shards.
  const std::size_t size = runnable / batches_wanted;
  const std::size_t leftover = runnable % batches_wanted;
  const auto planned_end = [&](std::size_t batch) {
    return (batch + 1) * size + std::min(batch + 1, leftover);
  };
  std::vector<BatchRange> batches;
  std::size_t batch = 0;
  std::size_t counted = 0;  // runnable cases before position i
  BatchRange current;       // count 0 until its first runnable case
  for (std::size_t i = 0; i < cases.size(); ++i) {
    if (current.count > 0 && counted >= planned_end(batch) &&
        driver.may_part(cases[i - 1], cases[i], cases.size())) {
      batches.push_back(current);
      current = {};
      while (counted >= planned_end(batch)) ++batch;
    }
    if (!cases[i].runs) continue;
    if (current.count == 0) current.first = i;
    // Up to this case: cases that do not run at a batch's end stay out.
    current.count = i + 1 - current.first;
    ++counted;
  }
  if (current.count > 0) batches.push_back(current);
  return batches;
}

}  // namespace bridle::runner
