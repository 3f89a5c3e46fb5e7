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
  bool operator==(const BatchReading&) const = default;
};

/// Matches the events a batch's process gave to the batch's cases, in
/// listing order. When the process stopped before its batch was done, the
/// case it stopped in (the reporter's running case, or else the first case
/// it never reported, when it reported none) fails with `ending`, what
/// happened to the process, and the cases after it are the rest; a case
/// the reporter skipped over while reporting later ones fails as not
/// reported. Each reading settles at least one case, so a batch ends.
BatchReading read_batch(std::span<const ListedCase> listing, BatchRange range,
                        std::span<const CaseEvent> events,
                        const std::optional<std::string>& running, std::string_view ending);

}  // namespace bridle::runner
