#include "bridle/harness/run/process_plan.hpp"

#include <algorithm>

namespace bridle {
namespace {

/// Cases written for a serial runner expect a process of their own, and
/// get one per processor; cases that may share a process, one in all.
std::size_t default_processes(const ProcessPlanInput& input) {
  switch (input.sharing) {
    case ProcessSharing::side_by_side:
    case ProcessSharing::serial_all_may_share:
      return 1;
    case ProcessSharing::serial_some_may_share:
    case ProcessSharing::serial:
      return input.processors;
  }
  return 1;
}

/// A thread per processor in all, but for a serial runner's cases, which
/// run one at a time in each of `processes` workers, beside a thread per
/// processor for those that may share a process.
std::size_t default_case_threads(const ProcessPlanInput& input, std::size_t processes) {
  switch (input.sharing) {
    case ProcessSharing::side_by_side:
    case ProcessSharing::serial_all_may_share:
      return input.processors;
    case ProcessSharing::serial_some_may_share:
      return processes * input.processors;
    case ProcessSharing::serial:
      return processes;
  }
  return input.processors;
}

}  // namespace

bool case_threads_follow_processes(ProcessSharing sharing) {
  return sharing == ProcessSharing::serial_some_may_share || sharing == ProcessSharing::serial;
}

std::size_t threads_per_process(std::size_t case_threads, std::size_t processes) {
  if (processes == 0) return std::max<std::size_t>(1, case_threads);
  return std::max<std::size_t>(1, (case_threads + processes - 1) / processes);
}

ProcessPlan plan_processes(const ProcessPlanInput& input) {
  const std::size_t processes_wanted = input.worker_processes.value_or(default_processes(input));
  ProcessPlan plan;
  plan.case_threads = std::max<std::size_t>(
      1, input.test_threads.value_or(default_case_threads(input, processes_wanted)));
  if (!input.in_worker_processes) {
    plan.processes = 0;
    plan.threads_per_process = plan.case_threads;
    return plan;
  }
  plan.processes = std::max<std::size_t>(1, std::min(processes_wanted, plan.case_threads));
  plan.threads_per_process = threads_per_process(plan.case_threads, plan.processes);
  return plan;
}

}  // namespace bridle
