#pragma once

#include <cstddef>
#include <cstdint>
#include <unordered_map>
#include <vector>

#include "bridle/harness/execution/run_state.hpp"
#include "bridle/harness/settings/repetition.hpp"

namespace bridle {

/// The tries of the cases of one run of a list: which failed case runs
/// again, and what a case that ran more than once reports. Cases are known
/// by their sequence number.
class RetryLedger {
 public:
  explicit RetryLedger(const Repetition& repetition) : repetition_(repetition) {}

  /// The case failed a try and runs again.
  bool is_retry(std::size_t sequence) const { return records_.contains(sequence); }

  /// Numbers a completed try (`completed.tries`). True when it failed with
  /// tries left: the case runs again, and the try is kept. Else the case is
  /// done, and carries its failed tries and whether it is flaky (passed only
  /// on a retry); a flaky case that must fail takes its last failure's result
  /// and output.
  bool runs_again(std::size_t sequence, CompletedCase& completed);

  /// A new run of the list begins: every case starts from its first try.
  void clear() { records_.clear(); }

 private:
  struct Record {
    std::uint64_t tries = 0;
    std::vector<FailedTry> failures;
  };

  Repetition repetition_;
  std::unordered_map<std::size_t, Record> records_;
};

}  // namespace bridle
