#pragma once

#include <chrono>
#include <cstddef>

namespace bridle {

/// A pool's workers and cases, as the rule for starting another worker
/// sees them.
struct PoolProgress {
  /// Workers started so far, and the most the run may have.
  std::size_t started = 0;
  std::size_t most = 0;
  /// Cases handed to the pool and not back, and those of them no worker
  /// holds yet (all another worker could take).
  std::size_t outstanding = 0;
  std::size_t unrouted = 0;
  /// Since the pool was handed its first case.
  std::chrono::steady_clock::duration running_for{};
};

/// What another worker is worth waiting for, in time and in cases. A
/// worker costs its start and its end (a fork, its reaping, its files:
/// about a millisecond where workers are forked), more than a small run of
/// fast cases takes on one worker. A run still going after that long, or
/// with more cases than a worker runs in that time, is worth another.
struct GrowthThresholds {
  std::chrono::steady_clock::duration running_for = std::chrono::milliseconds(2);
  std::size_t outstanding = 256;
};

/// Whether the pool starts another worker now: the first as soon as there
/// is a case, each other once the run has gone on, or has cases enough, to
/// be worth it, and only while some case is left that no worker holds.
bool starts_another_worker(const PoolProgress& progress, const GrowthThresholds& thresholds);

}  // namespace bridle
