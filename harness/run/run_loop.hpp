#pragma once

#include <chrono>
#include <expected>
#include <optional>
#include <span>
#include <string>

#include "bridle/harness/case_table.hpp"
#include "bridle/harness/settings/settings.hpp"
#include "bridle/platform/file.hpp"
#include "bridle/platform/platform_error.hpp"

namespace bridle {

/// Knobs of the run loop that the command line does not set.
struct RunOptions {
  /// How long a case runs in a parallel run before it is reported as
  /// long-running.
  std::chrono::nanoseconds long_running_after = std::chrono::seconds(60);
};

/// How a run is kept safe from its cases: they run in a worker process, the
/// program started again with `arguments` (the program first), each with a
/// deadline when one is given.
struct Supervision {
  std::span<const std::string> arguments;
  std::optional<std::chrono::nanoseconds> case_timeout;
};

/// Runs the selected cases of the table on `case_threads` threads and
/// reports them in the chosen format: in this process, or supervised in a
/// worker process. `junit_file`, when given, receives a JUnit document of
/// the run besides. True when every case passed; an output error ends the
/// run at once.
std::expected<bool, platform::PlatformError> run_cases_console(
    const Settings& settings, CaseTable table, std::size_t case_threads,
    const RunOptions& options = {}, std::optional<Supervision> supervision = std::nullopt,
    std::optional<platform::OutputFile> junit_file = std::nullopt);

}  // namespace bridle
