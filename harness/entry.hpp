#pragma once

#include <span>
#include <string>

#include "bridle/harness/case_table.hpp"

namespace bridle {

/// The harness entry for a fixed table: reads the command line (the program
/// first), then prints the help, rejects the line, lists the cases or runs
/// them. Gives the exit status: 0 for success, 101 otherwise.
int harness_main(std::span<const std::string> arguments, CaseTable table);

/// The same for the arguments of `main`.
int harness_main(int argc, char** argv, CaseTable table);

}  // namespace bridle
