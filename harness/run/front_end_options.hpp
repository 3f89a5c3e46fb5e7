#pragma once

#include <chrono>
#include <cstddef>
#include <expected>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "bridle/harness/run/case_executor.hpp"
#include "bridle/harness/settings/settings.hpp"
#include "bridle/harness/settings/variables.hpp"

// What a front end tells the engine beside its cases (case_source.hpp):
// its own command line, report file, clean-up and executor. The run loop
// (run_loop.hpp) carries them out; a front end needs only these two.

namespace bridle {

class ReportFormat;
class ReportOutput;

/// A front end's own document, written by a format it makes for the file.
struct FileDocument {
  /// How the file's error names the document: "GoogleTest's XML report".
  std::string name;
  std::function<std::unique_ptr<ReportFormat>(ReportOutput& file)> make_format;
};

/// A report written to a file beside the console report.
struct ReportFileRequest {
  FormatKind format = FormatKind::junit;
  std::filesystem::path path;
  /// How the file's error names it: "XML_OUTPUT_FILE", "--gtest_output".
  std::string named_by;
  /// When given, the file holds this document instead of `format`'s.
  std::optional<FileDocument> document;
};

/// Makes the executor the run's cases go to, given the report output that
/// relayed case output goes to and the run's selection.
using ExecutorMaker =
    std::function<std::unique_ptr<CaseExecutor>(ReportOutput& output, const PreparedRun& selected)>;

/// Makes a front end's own console report, given the run's settings, the
/// console, the run's selection (whose descriptors outlive the run) and
/// whether more than one case runs at once.
using ConsoleFormatMaker =
    std::function<std::unique_ptr<ReportFormat>(const Settings& settings, ReportOutput& console,
                                                const PreparedRun& selected, bool multithreaded)>;

/// Knobs of the run loop that the command line does not set.
struct RunOptions {
  /// How long a case runs in a parallel run before it is reported as
  /// long-running.
  std::chrono::nanoseconds long_running_after = std::chrono::seconds(60);
  /// The command line a worker started afresh is given (the program
  /// first), where the one the harness reads is not the whole of it: a
  /// front end's program, whose own arguments its `main` needs again.
  std::optional<std::vector<std::string>> worker_arguments;
  /// A front end's own command line and variables, completing the settings
  /// the harness read, with the environment it read them from; an error
  /// text ends the program as a bad option does.
  std::function<std::expected<void, std::string>(Settings&, const HarnessEnvironment&)>
      complete_settings;
  /// What a worker does once its supervisor has no more cases, before it
  /// ends (a front end's clean-up of state its cases shared); false when
  /// something failed there, outside every case, which then fails the run.
  std::function<bool()> before_worker_ends;
  /// A report file a front end asks for, written beside the console report
  /// in this format (JUnit or JSON); it takes the place of XML_OUTPUT_FILE.
  std::optional<ReportFileRequest> report_file;
  /// Cases a front end's own filter left out of the table (GoogleTest's
  /// --gtest_filter), counted as filtered out beside those the harness's
  /// filters leave out.
  std::size_t filtered_out_before = 0;
  /// Told of each case's result as the report gives it (a retried case's
  /// last try), in the process that reports: for a front end whose own
  /// framework answers questions about the run once it is over.
  std::function<void(const CompletedCase&)> on_reported;
  /// Where a front end runs its cases itself (in processes of another
  /// program, whose verdicts it reads): the harness then starts no worker of
  /// its own, forks none, and ends what the platform has in flight (children,
  /// temporary directories) on every signal that would end the run.
  ExecutorMaker executor;
  /// A front end's own console report (GoogleTest's lines for an adopted
  /// program), in place of the format the settings ask for; none: theirs.
  ConsoleFormatMaker console_format;
};

}  // namespace bridle
