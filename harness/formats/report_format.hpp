#pragma once

#include <cstddef>
#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <string_view>

#include "bridle/harness/case.hpp"
#include "bridle/harness/execution/run_state.hpp"
#include "bridle/harness/settings/settings.hpp"
#include "bridle/platform/platform_error.hpp"

namespace bridle {

/// An output error ends the run or the listing at once.
using Status = std::expected<void, platform::PlatformError>;

/// The counts a listing ends with.
struct DiscoveryCounts {
  std::size_t tests = 0;
  std::size_t benchmarks = 0;
  std::size_t ignored = 0;
};

/// What a report format is told, in firing order. Every event is called from
/// the run loop's thread, one at a time, so a format needs no locking. Each
/// does nothing unless a format overrides it: a format writes what it uses.
class ReportFormat {
 public:
  virtual ~ReportFormat();

  /// A listing begins.
  virtual Status on_discovery_start();
  /// Once per listed case, in listing order; `kind_text` is "test" or "benchmark".
  virtual Status on_case_discovered(const CaseDescriptor& descriptor, std::string_view kind_text);
  /// The listing ends.
  virtual Status on_discovery_finish(const DiscoveryCounts& counts);
  /// Once, before the first case starts.
  virtual Status on_run_start(std::size_t case_count, std::optional<std::uint64_t> shuffle_seed);
  /// Just before a case is handed to the case runner.
  virtual Status on_case_start(const CaseDescriptor& descriptor);
  /// A case still runs past the long-running warning time (parallel runs only).
  virtual Status on_timeout(const CaseDescriptor& descriptor);
  /// Each completed case, in the order the run loop receives them. The state
  /// does not yet count this case.
  virtual Status on_result(const CompletedCase& completed, const RunState& state);
  /// A try of a case failed and the case runs again later (only with
  /// retries): `failed_try.tries` is that try's number. Most formats tell
  /// only the case's final result.
  virtual Status on_retry(const CompletedCase& failed_try, const RunState& state);
  /// A case that failed a try starts again (only with retries); its first
  /// start was `on_case_start`.
  virtual Status on_retry_start(const CaseDescriptor& descriptor);
  /// Once, at the end: true when the run succeeded, which by default is when
  /// no case failed.
  virtual std::expected<bool, platform::PlatformError> on_run_finish(const RunState& state);
};

class ReportOutput;

/// What a format is made for. JUnit has no listing form: it lists as pretty.
enum class ReportUse { run, listing };

/// The format the settings ask for, writing to `output`: the one place that
/// decides which format class serves. `multithreaded` is whether more than
/// one worker runs cases.
std::unique_ptr<ReportFormat> make_report_format(const Settings& settings, ReportOutput& output,
                                                 ReportUse use, bool multithreaded = false);

}  // namespace bridle
