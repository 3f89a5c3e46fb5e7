/*
 * Holds the default report events and picks the format class for a run or a listing. A default
 * event returns success, so a format that ignores an event does not stop the run. The caller owns
 * the format it gets, but the pretty and JUnit formats keep only a reference to the output, which
 * must therefore outlive them.
 */
#include "bridle/harness/formats/report_format.hpp"

#include "bridle/harness/formats/json_format.hpp"
#include "bridle/harness/formats/junit_format.hpp"
#include "bridle/harness/formats/pretty_format.hpp"
#include "bridle/harness/formats/terse_format.hpp"

namespace bridle {

// Defined here so that the class's vtable has one home.
ReportFormat::~ReportFormat() = default;

Status ReportFormat::on_discovery_start() { return {}; }
Status ReportFormat::on_case_discovered(const CaseDescriptor&, std::string_view) { return {}; }
Status ReportFormat::on_discovery_finish(const DiscoveryCounts&) { return {}; }
Status ReportFormat::on_run_start(std::size_t, std::optional<std::uint64_t>) { return {}; }
Status ReportFormat::on_case_start(const CaseDescriptor&) { return {}; }
Status ReportFormat::on_timeout(const CaseDescriptor&) { return {}; }
Status ReportFormat::on_result(const CompletedCase&, const RunState&) { return {}; }
Status ReportFormat::on_retry(const CompletedCase&, const RunState&) { return {}; }
Status ReportFormat::on_retry_start(const CaseDescriptor&) { return {}; }
// Writes nothing, so this default cannot return an error; it only turns the failed count into the
// run's verdict.
std::expected<bool, platform::PlatformError> ReportFormat::on_run_finish(const RunState& state) {
  return state.failed == 0;
}

std::unique_ptr<ReportFormat> make_report_format(const Settings& settings, ReportOutput& output,
                                                 ReportUse use, bool multithreaded) {
  const bool listing = use == ReportUse::listing;
  FormatKind kind = settings.format;
  // Changes a local copy, leaving the settings as they were.
  if (listing && kind == FormatKind::junit) kind = FormatKind::pretty;
  switch (kind) {
    case FormatKind::pretty:
      // A listing runs no cases, so it has no times to colour and gets no thresholds.
      return std::make_unique<PrettyFormat>(output, multithreaded,
                                            listing ? std::nullopt : settings.time_thresholds,
                                            settings.show_output);
    case FormatKind::terse:
      return std::make_unique<TerseFormat>(output, settings.show_output);
    case FormatKind::json:
      return std::make_unique<JsonFormat>(output, settings.show_output);
    case FormatKind::junit:
      return std::make_unique<JunitFormat>(output, settings.show_output);
  }
  // Reached only if the kind holds a value outside the enumerators above.
  return nullptr;
}

}  // namespace bridle
