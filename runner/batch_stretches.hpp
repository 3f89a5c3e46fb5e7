#pragma once

#include <chrono>
#include <optional>
#include <span>
#include <vector>

#include "bridle/harness/drivers/framework_driver.hpp"
#include "runner/batch_plan.hpp"
#include "runner/batch_process.hpp"

namespace bridle::runner {

/// The stretches of a planned batch that run as batches of their own: a
/// case that does not run splits it (a driver may select a batch by its
/// range, which would run it), and so does a change of the cases' own
/// deadlines (`deadlines` beside the listing, or empty), so that each
/// stretch's cases share one.
std::vector<BatchRange> stretches_to_run(
    std::span<const ListedCase> listing,
    std::span<const std::optional<std::chrono::milliseconds>> deadlines, BatchRange range);

/// The limits of a batch whose cases have `own` deadline (a CTest test's
/// TIMEOUT): the run's, or the case's own where it is shorter, named so.
BatchLimits limits_with_deadline(const BatchLimits& run,
                                 std::optional<std::chrono::milliseconds> own);

}  // namespace bridle::runner
