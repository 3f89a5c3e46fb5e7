#include "runner/batch_plan.hpp"

#include <algorithm>

namespace bridle::runner {

std::vector<BatchRange> plan_batches(std::span<const ListedCase> cases,
                                     const FrameworkDriver& driver, std::size_t workers) {
  const auto runnable = static_cast<std::size_t>(
      std::ranges::count_if(cases, [](const auto& listed) { return listed.runs; }));
  const std::size_t wanted = std::max<std::size_t>(1, 2 * std::max<std::size_t>(1, workers));
  const std::size_t target = std::max<std::size_t>(1, (runnable + wanted - 1) / wanted);
  std::vector<BatchRange> batches;
  BatchRange current;
  std::size_t running = 0;
  const auto close = [&](std::size_t end) {
    // Cases that do not run at the batch's end stay out of it.
    while (end > current.first && !cases[end - 1].runs) --end;
    current.count = end - current.first;
    if (running > 0) batches.push_back(current);
    running = 0;
  };
  for (std::size_t i = 0; i < cases.size(); ++i) {
    if (running == 0) {
      if (!cases[i].runs) continue;
      current.first = i;
    } else if (running >= target && !driver.shares_process(cases[i - 1], cases[i])) {
      close(i);
      if (!cases[i].runs) continue;
      current.first = i;
    }
    if (cases[i].runs) ++running;
  }
  if (running > 0) close(cases.size());
  return batches;
}

}  // namespace bridle::runner
