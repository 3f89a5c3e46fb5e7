#pragma once

#include <chrono>
#include <expected>
#include <memory>
#include <optional>
#include <variant>

#include "bridle/harness/execution/run_state.hpp"
#include "bridle/harness/run/selection.hpp"
#include "bridle/harness/settings/settings.hpp"
#include "bridle/platform/platform_error.hpp"

namespace bridle {

/// Where the run loop's cases run: threads of this process, or a worker
/// process that a supervisor watches. The run loop hands cases over in start
/// order; the executor says when each starts (at most as many at once as the
/// run has case threads) and hands each back once, completed.
class CaseExecutor {
 public:
  using Clock = std::chrono::steady_clock;

  /// A handed-over case starts now: `on_case_start` is due.
  struct Started {
    const RunEntry* entry = nullptr;
  };
  using Event = std::variant<Started, CompletedCase>;

  virtual ~CaseExecutor();

  /// How many cases may run at once from now on.
  virtual void use_case_threads(std::size_t /*case_threads*/) {}
  /// How many cases beyond the run's case threads may be handed over before they
  /// start, so that the next is at hand when one ends.
  virtual std::size_t lookahead() const { return 0; }
  /// Hands a case over; `next` tells when it starts and when it is done. The
  /// entry outlives the run.
  virtual void start(const RunEntry& entry) = 0;
  /// The next start or completed case (its thread ended), waiting until the
  /// deadline at most (none: without limit); nothing when none came by then.
  /// Fails with an output error.
  virtual std::expected<std::optional<Event>, platform::PlatformError> next(
      std::optional<Clock::time_point> deadline) = 0;
  /// Whether `next` has an event at hand, which it gives without asking
  /// anyone: a pool of executors takes those before it asks any of them.
  virtual bool has_event_at_hand() const { return false; }
  /// Cases handed over from now on run in a process that has run none of
  /// the run's cases yet, where there is one (a supervised run); called
  /// while no case is handed over.
  virtual void use_fresh_process() {}
  /// The cases handed over so far are the last before the run ends or a
  /// fresh process is asked for: a worker process may end as soon as its
  /// share is back, while this process still reports them. No case is
  /// handed over after it but in a fresh process.
  virtual void all_handed_over() {}
  /// No case will be handed over again: a worker process may begin to end
  /// now, while others still run or end (destroying the executor waits for
  /// them all).
  virtual void let_workers_end() {}
  /// Every case is back and the run is over but for its verdict: worker
  /// processes end now, and what failed as they ended (outside every case)
  /// counts in `failed_outside_cases`.
  virtual void finish_run() {}
  /// The run ends with cases still running: they are never reported, and
  /// what they hold (children, temporary directories) is ended now.
  virtual void abandon() = 0;
  /// What `abandon` starts and need not wait for (a worker process told to
  /// end), started now: executors abandoned together then end side by side
  /// rather than each after the one before it.
  virtual void begin_abandoning() {}
  /// Whether cases write to this process's standard output as they run (a
  /// worker's cases do not: their output comes back as results).
  virtual bool cases_write_standard_output() const { return true; }
  /// Something failed that no case's result shows (a worker that died while
  /// no case ran); the run has then not succeeded.
  virtual bool failed_outside_cases() const { return false; }
};

/// Runs each case on a thread of this process.
std::unique_ptr<CaseExecutor> make_in_process_executor(const Settings& settings);

}  // namespace bridle
