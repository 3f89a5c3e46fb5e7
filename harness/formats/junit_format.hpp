#pragma once

#include <vector>

#include "bridle/harness/formats/report_format.hpp"

namespace bridle {

/// A JUnit XML document: the declaration when the run starts, everything else
/// at its end, since the suite's attributes need the final counts.
class JunitFormat final : public ReportFormat {
 public:
  /// `show_output`: the output of passing cases is shown too.
  JunitFormat(ReportOutput& output, bool show_output);

  // A listing never uses this format.
  Status on_run_start(std::size_t case_count, std::optional<std::uint64_t> shuffle_seed) override;
  Status on_result(const CompletedCase& completed, const RunState& state) override;
  std::expected<bool, platform::PlatformError> on_run_finish(const RunState& state) override;

 private:
  ReportOutput& output_;
  bool show_output_;
  std::vector<CompletedCase> results_;
};

/// The class name and test name a case gets in the document, by its kind.
struct JunitNames {
  std::string class_name;
  std::string test_name;
};
JunitNames junit_names(const CaseDescriptor& descriptor);

}  // namespace bridle
