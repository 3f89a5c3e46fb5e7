#pragma once

#include <span>
#include <string>

#include "bridle/harness/case_table.hpp"
#include "bridle/harness/entry.hpp"
#include "bridle/harness/run/run_loop.hpp"

namespace bridle {

/// The harness entry with the run's tunings, for the harness's own tests.
int harness_main(std::span<const std::string> arguments, CaseTable table, const RunOptions& options,
                 RunPrecondition precondition = nullptr);

}  // namespace bridle
