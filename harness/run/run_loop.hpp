#pragma once

#include <cstddef>
#include <expected>
#include <optional>
#include <string>

#include "bridle/harness/case_table.hpp"
#include "bridle/harness/run/case_executor.hpp"
#include "bridle/harness/run/front_end_options.hpp"
#include "bridle/harness/run/selection.hpp"
#include "bridle/harness/settings/settings.hpp"
#include "bridle/harness/settings/variables.hpp"
#include "bridle/platform/file.hpp"
#include "bridle/platform/platform_error.hpp"

namespace bridle {

/// A report file a front end asks for (ReportFileRequest), opened.
struct ReportFile {
  FormatKind format = FormatKind::junit;
  platform::OutputFile file;
  std::string named_by;
  std::optional<FileDocument> document;
};

/// Runs the selected cases of the table on `case_threads` threads and
/// reports them in the chosen format: on threads of this process, or where
/// `make_executor` sends them when given. `report_file`, when given,
/// receives a JUnit or JSON report of the run besides. True when every case passed; an
/// output error ends the run at once.
std::expected<bool, platform::PlatformError> run_cases_console(
    const Settings& settings, CaseTable table, std::size_t case_threads,
    const RunOptions& options = {}, const ExecutorMaker& make_executor = nullptr,
    std::optional<ReportFile> report_file = std::nullopt);

}  // namespace bridle
