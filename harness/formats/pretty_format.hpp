#pragma once

#include <optional>

#include "bridle/harness/formats/report_format.hpp"
#include "bridle/harness/formats/report_output.hpp"
#include "bridle/harness/settings/time_thresholds.hpp"

namespace bridle {

/// One line per case, the failures' output and a summary; the default format.
class PrettyFormat final : public ReportFormat {
 public:
  /// `show_output`: the output of passing cases is shown too.
  PrettyFormat(ReportOutput& output, bool multithreaded, std::optional<TimeThresholds> thresholds,
               bool show_output);

  Status on_case_discovered(const CaseDescriptor& descriptor, std::string_view kind_text) override;
  Status on_discovery_finish(const DiscoveryCounts& counts) override;
  Status on_run_start(std::size_t case_count, std::optional<std::uint64_t> shuffle_seed) override;
  Status on_case_start(const CaseDescriptor& descriptor) override;
  Status on_timeout(const CaseDescriptor& descriptor) override;
  Status on_result(const CompletedCase& completed, const RunState& state) override;
  Status on_retry(const CompletedCase& failed_try, const RunState& state) override;
  Status on_retry_start(const CaseDescriptor& descriptor) override;
  std::expected<bool, platform::PlatformError> on_run_finish(const RunState& state) override;

 private:
  ReportOutput::Piece result_word(const CompletedCase& completed) const;
  /// The execution time, coloured by the thresholds; empty when not measured.
  ReportOutput::Piece time_text(const CompletedCase& completed) const;

  ReportOutput& output_;
  bool multithreaded_;
  std::optional<TimeThresholds> thresholds_;
  bool show_output_;
};

}  // namespace bridle
