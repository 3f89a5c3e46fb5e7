#include "bridle/harness/formats/terse_format.hpp"

#include <array>

#include "bridle/harness/formats/bench_text.hpp"
#include "bridle/harness/formats/console_text.hpp"

namespace bridle {
namespace {

// A full line holds 87 result characters, then the progress count.
constexpr std::size_t kLineWidth = 88;

}  // namespace

using platform::Colour;

// The format keeps a reference to `output`, so the output must outlive it.
TerseFormat::TerseFormat(ReportOutput& output, bool show_output)
    : output_(output), show_output_(show_output) {}

Status TerseFormat::on_case_discovered(const CaseDescriptor& descriptor,
                                       std::string_view kind_text) {
  return output_.write(discovered_line(descriptor, kind_text));
}

Status TerseFormat::on_run_start(std::size_t case_count,
                                 std::optional<std::uint64_t> shuffle_seed) {
  // Kept for the progress counts and for the single-case check in `on_run_finish`.
  total_ = case_count;
  return output_.write(run_start_line(case_count, shuffle_seed));
}

Status TerseFormat::on_timeout(const CaseDescriptor& descriptor) {
  return output_.write(long_running_line(descriptor));
}

Status TerseFormat::write_progress() {
  column_ = 0;
  return output_.write(" " + std::to_string(done_) + "/" + std::to_string(total_) + "\n");
}

Status TerseFormat::write_mark(std::string_view mark, Colour colour) {
  // The counters move only after the mark is written, so a failed write leaves them as they were.
  if (auto done = output_.write_coloured(mark, colour); !done) return done;
  ++done_;
  ++column_;
  // The 87th mark fills the row: 87 % 88 is 87, so a run of 200 cases prints " 87/200" there and
  // starts again at column 0.
  if (column_ % kLineWidth == kLineWidth - 1) return write_progress();
  return {};
}

Status TerseFormat::on_result(const CompletedCase& completed, const RunState& state) {
  // A case that ran more than once gets a line of its own that says so.
  const bool retried = completed.tries > 1;
  switch (completed.result.kind) {
    case ResultKind::ok:
      if (retried) break;
      return write_mark(".", Colour::green);
    case ResultKind::ignored:
      return write_mark("i", Colour::yellow);
    case ResultKind::measured:
    case ResultKind::failed:
    case ResultKind::failed_with_message:
    case ResultKind::time_limit_exceeded:
      break;
  }
  if (column_ != 0) {
    if (auto done = write_progress(); !done) return done;
  }
  ++done_;
  // A benchmark's figures are its result: a mark would lose them.
  if (completed.result.kind == ResultKind::measured) {
    return output_.write(case_name_prefix(*completed.descriptor) +
                         bench_figures_text(*completed.measurement) + "\n");
  }
  const bool ok = completed.result.kind == ResultKind::ok;
  const std::array<ReportOutput::Piece, 4> pieces{
      ReportOutput::Piece{std::string(completed.descriptor->name) + " --- ", {}},
      ok ? ReportOutput::Piece{"ok", Colour::green} : ReportOutput::Piece{"FAILED", Colour::red},
      ReportOutput::Piece{tries_mark(completed, state),
                          completed.flaky ? std::optional(Colour::yellow) : std::nullopt},
      ReportOutput::Piece{"\n", {}}};
  return output_.write_pieces(pieces);
}

std::expected<bool, platform::PlatformError> TerseFormat::on_run_finish(const RunState& state) {
  auto fail = [](const Status& s) { return std::unexpected(s.error()); };
  if (show_output_) {
    if (auto done = write_results_section(output_, state.successes, "successes"); !done)
      return fail(done);
  }
  if (state.failed != 0) {
    if (auto done = write_results_section(output_, state.failures, "failures"); !done)
      return fail(done);
  }
  if (auto done = write_summary(output_, state); !done) return fail(done);
  // When the only case of the run was ignored, its reason is printed after the summary, if it has
  // one.
  if (total_ == 1 && state.ignored_cases.size() == 1) {
    const CaseDescriptor& only = state.ignored_cases.front().descriptor;
    if (only.ignore_reason) {
      auto done = output_.write("test: " + std::string(only.name) +
                                ", ignore_message: " + std::string(*only.ignore_reason) + "\n\n");
      if (!done) return fail(done);
    }
  }
  // Ignored cases do not enter this test; only the count of failures decides.
  return state.failed == 0;
}

}  // namespace bridle
