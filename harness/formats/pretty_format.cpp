#include "bridle/harness/formats/pretty_format.hpp"

#include <array>

#include "bridle/harness/formats/bench_text.hpp"
#include "bridle/harness/formats/console_text.hpp"

namespace bridle {

using platform::Colour;

PrettyFormat::PrettyFormat(ReportOutput& output, bool multithreaded,
                           std::optional<TimeThresholds> thresholds, bool show_output)
    : output_(output),
      multithreaded_(multithreaded),
      thresholds_(std::move(thresholds)),
      show_output_(show_output) {}

Status PrettyFormat::on_case_discovered(const CaseDescriptor& descriptor,
                                        std::string_view kind_text) {
  return output_.write(discovered_line(descriptor, kind_text));
}

Status PrettyFormat::on_discovery_finish(const DiscoveryCounts& counts) {
  return output_.write(discovery_counts_text(counts));
}

Status PrettyFormat::on_run_start(std::size_t case_count,
                                  std::optional<std::uint64_t> shuffle_seed) {
  return output_.write(run_start_line(case_count, shuffle_seed));
}

// The line end is left to `on_result` or `on_retry`, which must follow to complete the line.
Status PrettyFormat::on_case_start(const CaseDescriptor& descriptor) {
  // With one worker the name stands before the case runs, so a hanging case
  // shows which one it is.
  if (multithreaded_) return {};
  return output_.write(case_name_prefix(descriptor));
}

Status PrettyFormat::on_timeout(const CaseDescriptor& descriptor) {
  return output_.write(long_running_line(descriptor));
}

ReportOutput::Piece PrettyFormat::result_word(const CompletedCase& completed) const {
  switch (completed.result.kind) {
    case ResultKind::ok:
      return {"ok", Colour::green};
    case ResultKind::measured:
      return {bench_figures_text(*completed.measurement), std::nullopt};
    case ResultKind::failed:
    case ResultKind::failed_with_message:
      return {"FAILED", Colour::red};
    case ResultKind::time_limit_exceeded:
      return {"FAILED (time limit exceeded)", Colour::red};
    case ResultKind::ignored:
      // A case that skipped itself gives its reason as it ran.
      if (!completed.result.message.empty()) {
        return {"ignored, " + completed.result.message, Colour::yellow};
      }
      if (auto reason = completed.descriptor->ignore_reason) {
        return {"ignored, " + std::string(*reason), Colour::yellow};
      }
      return {"ignored", Colour::yellow};
  }
  return {};
}

ReportOutput::Piece PrettyFormat::time_text(const CompletedCase& completed) const {
  if (!thresholds_ || !completed.exec_time) return {};
  std::string text = " <" + execution_time_text(*completed.exec_time) + ">";
  CaseKind kind = completed.descriptor->kind;
  if (thresholds_->is_critical(kind, *completed.exec_time)) return {text, Colour::red};
  if (thresholds_->is_warn(kind, *completed.exec_time)) return {text, Colour::yellow};
  return {text, std::nullopt};
}

Status PrettyFormat::on_result(const CompletedCase& completed, const RunState& state) {
  std::array<ReportOutput::Piece, 5> pieces{
      ReportOutput::Piece{multithreaded_ ? case_name_prefix(*completed.descriptor) : "", {}},
      result_word(completed),
      ReportOutput::Piece{tries_mark(completed, state),
                          completed.flaky ? std::optional(Colour::yellow) : std::nullopt},
      time_text(completed), ReportOutput::Piece{"\n", {}}};
  return output_.write_pieces(pieces);
}

Status PrettyFormat::on_retry(const CompletedCase& failed_try, const RunState& state) {
  std::array<ReportOutput::Piece, 4> pieces{
      ReportOutput::Piece{multithreaded_ ? case_name_prefix(*failed_try.descriptor) : "", {}},
      ReportOutput::Piece{retry_word(failed_try, state), Colour::yellow}, time_text(failed_try),
      ReportOutput::Piece{"\n", {}}};
  return output_.write_pieces(pieces);
}

// A run again starts a line of its own, as the first try did.
Status PrettyFormat::on_retry_start(const CaseDescriptor& descriptor) {
  return on_case_start(descriptor);
}

std::expected<bool, platform::PlatformError> PrettyFormat::on_run_finish(const RunState& state) {
  if (show_output_) {
    if (auto done = write_results_section(output_, state.successes, "successes"); !done) {
      return std::unexpected(done.error());
    }
  }
  if (auto done = write_flaky_section(output_, state); !done) return std::unexpected(done.error());
  if (state.failed != 0) {
    if (!state.failures.empty()) {
      if (auto done = write_results_section(output_, state.failures, "failures"); !done) {
        return std::unexpected(done.error());
      }
    }
    if (!state.time_limit_failures.empty()) {
      auto done = write_results_section(output_, state.time_limit_failures,
                                        "failures (time limit exceeded)");
      if (!done) return std::unexpected(done.error());
    }
  }
  if (auto done = write_summary(output_, state); !done) return std::unexpected(done.error());
  return state.failed == 0;
}

}  // namespace bridle
