#pragma once

#include <chrono>
#include <expected>
#include <functional>
#include <memory>
#include <optional>

#include "bridle/harness/case_table.hpp"
#include "bridle/harness/run/case_executor.hpp"
#include "bridle/harness/settings/settings.hpp"
#include "bridle/platform/file.hpp"
#include "bridle/platform/platform_error.hpp"

namespace bridle {

class ReportOutput;

/// Knobs of the run loop that the command line does not set.
struct RunOptions {
  /// How long a case runs in a parallel run before it is reported as
  /// long-running.
  std::chrono::nanoseconds long_running_after = std::chrono::seconds(60);
};

/// Makes the executor the run's cases go to, given the report output that
/// relayed case output goes to.
using ExecutorMaker = std::function<std::unique_ptr<CaseExecutor>(ReportOutput& output)>;

/// Runs the selected cases of the table on `case_threads` threads and
/// reports them in the chosen format: on threads of this process, or where
/// `make_executor` sends them when given. `junit_file`, when given, receives
/// a JUnit document of the run besides. True when every case passed; an
/// output error ends the run at once.
std::expected<bool, platform::PlatformError> run_cases_console(
    const Settings& settings, CaseTable table, std::size_t case_threads,
    const RunOptions& options = {}, const ExecutorMaker& make_executor = nullptr,
    std::optional<platform::OutputFile> junit_file = std::nullopt);

}  // namespace bridle
