#include "bridle/harness/supervised/start_rule.hpp"

namespace bridle {

StartStep next_start(WaitingCase next, std::size_t busy) {
  if (next.alone) return busy == 0 ? StartStep::start_alone : StartStep::wait;
  return busy < next.case_threads ? StartStep::start : StartStep::wait;
}

std::size_t cases_to_start(std::span<const WaitingCase> waiting, std::size_t running) {
  std::size_t starting = 0;
  for (const WaitingCase& next : waiting) {
    const StartStep step = next_start(next, running + starting);
    if (step == StartStep::wait) break;
    ++starting;
    if (step == StartStep::start_alone) break;
  }
  return starting;
}

bool starts_nothing_after(bool failed, bool fail_fast, bool may_retry) {
  return failed && fail_fast && !may_retry;
}

}  // namespace bridle
