/*
 * Counts tries by sequence number, keeping a record only from a case's first failure with tries
 * left until its last try or `clear`.
 */
#include "bridle/harness/run/retry_ledger.hpp"

#include <utility>

namespace bridle {

bool RetryLedger::runs_again(std::size_t sequence, CompletedCase& completed) {
  // Most cases pass on their first try and leave no record.
  auto found = records_.find(sequence);
  completed.tries = found == records_.end() ? 1 : found->second.tries + 1;
  if (completed.result.is_failure() && completed.tries < repetition_.most_tries()) {
    Record& record = found == records_.end() ? records_[sequence] : found->second;
    record.tries = completed.tries;
    // Copied, not moved: the run loop still passes this try to `on_retry`.
    record.failures.push_back({completed.result, completed.captured});
    return true;
  }
  if (found == records_.end()) return false;
  completed.failed_tries = std::move(found->second.failures);
  records_.erase(found);
  completed.flaky = !completed.result.is_failure();
  if (completed.flaky && repetition_.flaky_fails) {
    // A record holds at least one failure. After fail, fail, pass, the second failure becomes the
    // result and `failed_tries` keeps the first.
    FailedTry last = std::move(completed.failed_tries.back());
    completed.failed_tries.pop_back();
    completed.result = std::move(last.result);
    completed.captured = std::move(last.captured);
  }
  return false;
}

}  // namespace bridle
