#pragma once

#include <cstddef>
#include <span>

namespace bridle {

/// A case a worker holds and has not started, as the start rule sees it.
struct WaitingCase {
  /// How many cases may run at once once it has started, itself included.
  std::size_t case_threads = 1;
  /// It runs with nothing beside it in the process: a case of a suite
  /// written for a serial runner.
  bool alone = false;
};

/// What the start rule says of the next waiting case, with `busy` cases
/// running or just started.
enum class StartStep {
  /// It starts, and the next one is asked about.
  start,
  /// It starts alone: nothing more starts until it is back.
  start_alone,
  /// It waits, and so do those behind it: order is kept.
  wait,
};
StartStep next_start(WaitingCase next, std::size_t busy);

/// How many of the waiting cases, from the front and in their order, a
/// worker starts now beside the `running` ones: each while fewer than its
/// command allows would run, and one that runs alone only when nothing
/// runs, with nothing started after it until it is back.
std::size_t cases_to_start(std::span<const WaitingCase> waiting, std::size_t running);

/// Whether a worker starts nothing more once a case of its has ended as
/// `failed` says: with --fail-fast the supervisor ends the run on a failure
/// and this worker soon after, and no case is to start in between. A
/// failure with tries left (`may_retry`) ends nothing.
bool starts_nothing_after(bool failed, bool fail_fast, bool may_retry);

}  // namespace bridle
