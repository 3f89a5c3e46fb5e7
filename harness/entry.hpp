#pragma once

#include <expected>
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

/// What must hold before a program runs its cases, such as the presence of
/// what they check. An error text ends the program before any case runs, as
/// "error: " and the text, with status 101. Help and listings never ask it.
using RunPrecondition = std::expected<void, std::string> (*)();

/// The same, asking the precondition first when cases are to run.
int harness_main(int argc, char** argv, CaseTable table, RunPrecondition precondition);

/// `registered_main` (the whole program for cases defined with BRIDLE_CASE),
/// asking the precondition first when cases are to run: for a program that
/// writes its own `main` instead of linking `Bridle::main`.
int registered_main(int argc, char** argv, RunPrecondition precondition);

}  // namespace bridle
