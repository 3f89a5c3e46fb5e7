#pragma once

#include "bridle/harness/formats/report_format.hpp"
#include "bridle/platform/terminal.hpp"

namespace bridle {

/// One character per passing or ignored case, a line per failure.
class TerseFormat final : public ReportFormat {
 public:
  /// `show_output`: the output of passing cases is shown too.
  TerseFormat(ReportOutput& output, bool show_output);

  Status on_case_discovered(const CaseDescriptor& descriptor, std::string_view kind_text) override;
  Status on_run_start(std::size_t case_count, std::optional<std::uint64_t> shuffle_seed) override;
  Status on_timeout(const CaseDescriptor& descriptor) override;
  Status on_result(const CompletedCase& completed, const RunState& state) override;
  std::expected<bool, platform::PlatformError> on_run_finish(const RunState& state) override;

 private:
  Status write_mark(std::string_view mark, platform::Colour colour);
  Status write_progress();

  ReportOutput& output_;
  bool show_output_;
  std::size_t total_ = 0;
  std::size_t done_ = 0;
  std::size_t column_ = 0;
};

}  // namespace bridle
