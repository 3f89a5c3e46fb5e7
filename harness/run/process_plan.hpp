#pragma once

#include <cstddef>
#include <optional>

#include "bridle/harness/run/process_sharing.hpp"

namespace bridle {

/// What decides how many processes and threads a run uses.
struct ProcessPlanInput {
  /// The cases at once the user asked for (--test-threads, else
  /// HARNESS_TEST_THREADS), read and checked; none: not asked.
  std::optional<std::size_t> test_threads;
  /// The worker processes the user asked for (HARNESS_WORKER_PROCESSES);
  /// none: not asked.
  std::optional<std::size_t> worker_processes;
  /// The logical processors this process may use (at least one).
  std::size_t processors = 1;
  /// The cases go to the harness's worker processes, rather than to
  /// threads of this process (HARNESS_ISOLATE=0, --force-run-in-process, a
  /// source that keeps its cases here, a debugger, a platform without
  /// workers) or to where a front end runs them itself (other programs'
  /// processes).
  bool in_worker_processes = false;
  /// How the source's cases share a process.
  ProcessSharing sharing = ProcessSharing::side_by_side;
};

/// How many processes and threads a run uses.
struct ProcessPlan {
  /// How many cases run at once in the whole run: the run loop hands over
  /// up to this many.
  std::size_t case_threads = 1;
  /// The harness's worker processes; none where the cases run elsewhere.
  std::size_t processes = 0;
  /// How many cases run at once in each worker process (in this process,
  /// or where a front end runs them, when there is none).
  std::size_t threads_per_process = 1;

  bool operator==(const ProcessPlan&) const = default;
};

/// Decides the run's processes and threads. What the user asks for holds;
/// where the user asks nothing, the source's sharing decides: cases side
/// by side (and a serial runner's that all may share) run in one worker
/// process on a thread per processor, the other cases of a serial runner
/// in a worker process per processor, each running one case at a time
/// (or, where some may share, a thread per processor).
/// A run never has more workers than cases at once, and the cases at once
/// are shared out evenly among the workers, rounding up. How many cases
/// the run selects, and which must run alone, decide nothing here: a pool
/// of workers starts each only once the run is worth it (pool_growth.hpp),
/// and a case that runs alone waits for its place as it runs
/// (start_rule.hpp, start_gate.hpp).
ProcessPlan plan_processes(const ProcessPlanInput& input);

/// Whether, unless the user asks, the cases at once follow from the worker
/// processes: a serial runner's, a process per processor each running one
/// at a time (or, where some may share, a thread per processor).
bool case_threads_follow_processes(ProcessSharing sharing);

/// The cases at once each of `processes` workers runs of `case_threads`:
/// an even share, rounded up, and at least one.
std::size_t threads_per_process(std::size_t case_threads, std::size_t processes);

}  // namespace bridle
