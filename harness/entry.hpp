#pragma once

#include <span>
#include <string>

#include "bridle/harness/case_table.hpp"
#include "bridle/harness/run_loop.hpp"

namespace bridle {

/// The harness entry: reads the command line, then prints the help, rejects
/// the line, lists the cases or runs them. Gives the exit status: 0 for
/// success, 101 otherwise.
int harness_main(std::span<const std::string> arguments, CaseTable table,
                 const RunOptions& options = {});

/// The same for the arguments of `main`.
int harness_main(int argc, char** argv, CaseTable table);

}  // namespace bridle
