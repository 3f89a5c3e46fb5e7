#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "bridle/harness/drivers/framework_driver.hpp"
#include "runner/batch_plan.hpp"

namespace bridle::runner {

/// One case's verdict, by its position in the listing.
struct CaseResult {
  std::size_t position = 0;
  CaseVerdict verdict = CaseVerdict::passed;
  std::string text;
  bool operator==(const CaseResult&) const = default;
};

/// What one process of a batch settled, and where the batch goes on.
struct BatchReading {
  std::vector<CaseResult> results;
  /// The rest of the batch that must run again in a new process; empty
  /// (count 0) when the batch is done.
  BatchRange rest;
  /// The rest runs one case per process: the process stopped where the
  /// reporter cannot say in which case, and running each alone tells.
  bool one_at_a_time = false;
  /// The position of the case that stopped the process, when one did.
  std::optional<std::size_t> stopped;
  /// The process ended badly once every case had settled (a crash in a
  /// clean-up after the last case, a status no failed case explains): how,
  /// and what it printed after its last case, for the run to fail on.
  std::optional<std::string> failed_after_cases;
  bool operator==(const BatchReading&) const = default;
};

/// Matches a batch's events to its cases as they arrive, in listing order.
class BatchTracker {
 public:
  BatchTracker(std::span<const ListedCase> listing, BatchRange range);

  /// What one event settled: the case it started, or the results it gave
  /// (a case the reporter skipped over while reporting a later one fails as
  /// not reported). An event of no case of the batch (a name the filter
  /// also matched) is nothing.
  struct Step {
    std::optional<std::size_t> started;
    std::vector<CaseResult> results;
  };
  Step on_event(const CaseEvent& event);

  /// The case that has started and not ended, if any.
  std::optional<std::size_t> running() const { return running_; }

  /// The process has ended; `ending` says how when it stopped early. When
  /// cases are left, the case it stopped in (the reporter's running case, or
  /// the batch's only case) fails with `ending` and the cases after it are
  /// the rest. A stop between cases right after a failed one is that
  /// failure's, and the cases left are the rest; any other stream that
  /// cannot tell which case stopped leaves every case to run one per process.
  BatchReading finish(const std::optional<std::string>& running, std::string_view ending);

 private:
  std::size_t next_runnable(std::size_t from) const;

  std::span<const ListedCase> listing_;
  BatchRange range_;
  std::size_t next_ = 0;
  std::optional<std::size_t> running_;
  /// The last case the stream ended failed.
  bool last_failed_ = false;
};

/// The whole of a batch's events read at once, as `BatchTracker` reads them,
/// the results of its steps and its finish together.
BatchReading read_batch(std::span<const ListedCase> listing, BatchRange range,
                        std::span<const CaseEvent> events,
                        const std::optional<std::string>& running, std::string_view ending);

}  // namespace bridle::runner
