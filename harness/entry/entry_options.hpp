#pragma once

#include <span>
#include <string>

#include "bridle/harness/case_table.hpp"
#include "bridle/harness/entry.hpp"
#include "bridle/harness/run/case_source.hpp"
#include "bridle/harness/run/front_end_options.hpp"

namespace bridle {

/// The harness entry with the run's tunings, for the harness's own tests.
int harness_main(std::span<const std::string> arguments, CaseTable table, const RunOptions& options,
                 RunPrecondition precondition = nullptr);

/// The same for the cases of any source (case_source.hpp), which lives as
/// long as the call: the registry's, a table's, an adopted suite's.
int harness_main(std::span<const std::string> arguments, const CaseSource& source,
                 const RunOptions& options, RunPrecondition precondition = nullptr);

}  // namespace bridle
