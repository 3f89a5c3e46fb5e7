#pragma once

#include <memory>
#include <optional>

#include "bridle/harness/formats/report_format.hpp"

namespace bridle {

/// Two reports of one run: every event goes to the main format, then to the
/// second (a JUnit document in a file that a test runner reads, say). The
/// run's success is the main format's, and an output error of the main
/// format ends it; one of the second format only stops the second, which
/// is told nothing more, so that the main report is never cut short.
class TeeFormat final : public ReportFormat {
 public:
  /// With `main_untimed`, the main format is told of each case without its
  /// time, which only the second shows.
  TeeFormat(std::unique_ptr<ReportFormat> main, std::unique_ptr<ReportFormat> second,
            bool main_untimed = false);

  Status on_discovery_start() override;
  Status on_case_discovered(const CaseDescriptor& descriptor, std::string_view kind_text) override;
  Status on_discovery_finish(const DiscoveryCounts& counts) override;
  Status on_run_start(std::size_t case_count, std::optional<std::uint64_t> shuffle_seed) override;
  Status on_case_start(const CaseDescriptor& descriptor) override;
  Status on_timeout(const CaseDescriptor& descriptor) override;
  Status on_result(const CompletedCase& completed, const RunState& state) override;
  Status on_retry(const CompletedCase& failed_try, const RunState& state) override;
  Status on_retry_start(const CaseDescriptor& descriptor) override;
  std::expected<bool, platform::PlatformError> on_run_finish(const RunState& state) override;

  /// The second format's first output error, if it had one.
  const std::optional<platform::PlatformError>& second_failure() const { return second_failure_; }

 private:
  /// Tells the second format, unless it has failed.
  template <class Event>
  Status tell_both(Event event);
  /// Tells both of a case, the main format without its time when untimed.
  template <class Event>
  Status tell_both_case(const CompletedCase& completed, Event event);

  std::unique_ptr<ReportFormat> main_;
  std::unique_ptr<ReportFormat> second_;
  bool main_untimed_;
  std::optional<platform::PlatformError> second_failure_;
};

}  // namespace bridle
