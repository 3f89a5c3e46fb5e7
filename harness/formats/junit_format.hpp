#pragma once

#include <functional>
#include <vector>

#include "bridle/harness/formats/report_format.hpp"

namespace bridle {

struct JunitNames;
/// How a front end names its cases in the document, in place of the names
/// their kinds give: the framework's own class and test names and where the
/// case is defined.
using JunitNaming = std::function<JunitNames(const CaseDescriptor&)>;

/// A JUnit XML document: the declaration when the run starts, everything else
/// at its end, since the suite's attributes need the final counts.
class JunitFormat final : public ReportFormat {
 public:
  /// `show_output`: the output of passing cases is shown too.
  /// `detailed`: a failure also carries its first line as its message, as
  /// CI dashboards show it (a document written beside the console report;
  /// the JUnit console report keeps its own bytes).
  /// `naming`: each case as the front end names it; a failure's message is
  /// then the first line of what the case's framework said of it.
  JunitFormat(ReportOutput& output, bool show_output, bool detailed = false,
              JunitNaming naming = nullptr);

  // A listing never uses this format.
  Status on_run_start(std::size_t case_count, std::optional<std::uint64_t> shuffle_seed) override;
  Status on_result(const CompletedCase& completed, const RunState& state) override;
  std::expected<bool, platform::PlatformError> on_run_finish(const RunState& state) override;

 private:
  ReportOutput& output_;
  bool show_output_;
  bool detailed_;
  JunitNaming naming_;
  std::vector<CompletedCase> results_;
};

/// The class name and test name a case gets in the document, by its kind.
struct JunitNames {
  std::string class_name;
  std::string test_name;
  /// Where the case is defined, written when given (a front end's cases).
  std::string file = {};
  unsigned line = 0;
};
JunitNames junit_names(const CaseDescriptor& descriptor);

/// The first line of what a failed case said of its failure: the line after
/// its last "panicked at" line in its output, where it aborted; else the
/// first line of the harness's message. Empty when neither says anything.
std::string failure_first_line(std::string_view captured, std::string_view message);

}  // namespace bridle
