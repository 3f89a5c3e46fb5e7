#pragma once

#include <chrono>
#include <expected>
#include <memory>
#include <optional>

#include "bridle/harness/run_state.hpp"
#include "bridle/harness/selection.hpp"
#include "bridle/harness/settings.hpp"
#include "bridle/platform/platform_error.hpp"

namespace harness {

/// Where the run loop's cases run: threads of this process, or a worker
/// process that a supervisor watches. The run loop decides when each case
/// starts; the executor hands back each started case once, completed.
class CaseExecutor {
 public:
  using Clock = std::chrono::steady_clock;

  virtual ~CaseExecutor();

  /// Starts a case; its completed case comes back from `next`. The entry
  /// outlives the run.
  virtual void start(const RunEntry& entry) = 0;
  /// The next completed case, its thread ended, waiting until the deadline at
  /// most (none: without limit); nothing when none came by then. Fails with an
  /// output error.
  virtual std::expected<std::optional<CompletedCase>, platform::PlatformError> next(
      std::optional<Clock::time_point> deadline) = 0;
  /// The run ends with cases still running: they are never reported, and
  /// what they hold (children, temporary directories) is ended now.
  virtual void abandon() = 0;
  /// Something failed that no case's result shows (a worker that died while
  /// no case ran); the run has then not succeeded.
  virtual bool failed_outside_cases() const { return false; }
};

/// Runs each case on a thread of this process.
std::unique_ptr<CaseExecutor> make_in_process_executor(const Settings& settings);

}  // namespace harness
