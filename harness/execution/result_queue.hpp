#pragma once

#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <optional>

#include "bridle/harness/execution/run_state.hpp"

namespace bridle {

/// Completed cases on their way from the worker threads to the run loop, in
/// arrival order. Many threads push; only the run loop pops.
class ResultQueue {
 public:
  void push(CompletedCase completed);
  /// The next completed case when one has arrived, without waiting.
  std::optional<CompletedCase> try_pop();
  /// Waits without limit for the next completed case.
  CompletedCase pop();
  /// Waits until the deadline at most; nothing when none arrived by then.
  std::optional<CompletedCase> pop_until(std::chrono::steady_clock::time_point deadline);

 private:
  std::mutex lock_;
  std::condition_variable arrived_;
  std::deque<CompletedCase> queue_;
};

}  // namespace bridle
