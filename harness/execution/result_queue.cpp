/*
 * One mutex guards the deque in each method, and pops move the front entry out under it, so order
 * holds whether the caller polls, blocks or waits.
 */
#include "bridle/harness/execution/result_queue.hpp"

namespace bridle {

void ResultQueue::push(CompletedCase completed) {
  {
    std::scoped_lock lock(lock_);
    queue_.push_back(std::move(completed));
  }
  // Notifies after unlocking, so the woken thread need not wait for this one.
  arrived_.notify_one();
}

std::optional<CompletedCase> ResultQueue::try_pop() {
  std::scoped_lock lock(lock_);
  if (queue_.empty()) return std::nullopt;
  CompletedCase completed = std::move(queue_.front());
  queue_.pop_front();
  return completed;
}

CompletedCase ResultQueue::pop() {
  std::unique_lock lock(lock_);
  arrived_.wait(lock, [&] { return !queue_.empty(); });
  CompletedCase completed = std::move(queue_.front());
  queue_.pop_front();
  return completed;
}

std::optional<CompletedCase> ResultQueue::pop_until(
    std::chrono::steady_clock::time_point deadline) {
  std::unique_lock lock(lock_);
  // A case already queued is returned even when the deadline has passed.
  if (!arrived_.wait_until(lock, deadline, [&] { return !queue_.empty(); })) return std::nullopt;
  CompletedCase completed = std::move(queue_.front());
  queue_.pop_front();
  return completed;
}

}  // namespace bridle
