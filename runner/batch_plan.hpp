#pragma once

#include <cstddef>
#include <span>
#include <vector>

#include "bridle/harness/drivers/framework_driver.hpp"

namespace bridle::runner {

/// A stretch of one program's listing that runs in one process.
struct BatchRange {
  std::size_t first = 0;
  std::size_t count = 0;
  bool operator==(const BatchRange&) const = default;
};

/// Deals a listing into contiguous batches, about two per worker so that a
/// slow batch does not leave the others idle at the end, and a process's
/// start stays a small part of its run (one batch where the driver would
/// rather not split the listing). Sizes are balanced as Catch2 v3 cuts
/// its shards, so that such a batch can be selected as one. A batch ends only where the driver
/// lets neighbouring cases part; a stretch of cases that do not run is in no
/// batch. Every case that runs is in exactly one batch, in listing order.
std::vector<BatchRange> plan_batches(std::span<const ListedCase> cases,
                                     const FrameworkDriver& driver, std::size_t workers);

}  // namespace bridle::runner
