#pragma once

#include <expected>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "bridle/harness/drivers/framework_driver.hpp"
#include "runner/foreign_cases.hpp"

namespace bridle::runner {

/// How a program is started to be asked something: the arguments before
/// the driver's, the variables beneath its, where it starts (empty: here).
struct ProgramStart {
  std::string program;
  std::vector<std::string> arguments = {};
  Variables environment = {};
  std::string working_directory = {};
};

/// The file a program argument names. The argument is UTF-8 text: on
/// Windows a path made from it as it is would read it in the code page, and
/// miss a name with non-ASCII letters. A name written without the system's
/// suffix for programs (`.exe`), as Windows' shells take it, is the program
/// with it when only that is there.
std::filesystem::path program_file(std::string_view argument);

/// The program's framework, as its answer to `--help` tells it: null for
/// none known; the error says that it could not be run.
std::expected<const FrameworkDriver*, std::string> recognise_program(const std::string& program);

/// The program's cases as its driver lists them, started so; `report` is
/// the file the listing may be written to, removed after. Without
/// `with_positions` a driver may list more cheaply, leaving out where each
/// case is defined. The error says what went wrong.
std::expected<std::vector<ListedCase>, std::string> list_program(
    const ProgramStart& start, const FrameworkDriver& driver, const std::filesystem::path& report,
    bool with_positions = true);

/// Each program recognised and listed, each on a thread of its own (a run
/// of many programs waits for the slowest, not for their sum), with
/// listings written in `scratch`; or the first that could not be, named.
std::expected<std::vector<ForeignProgram>, std::string> prepare_programs(
    std::span<const std::string> paths, const std::filesystem::path& scratch,
    bool with_positions = true);

}  // namespace bridle::runner
