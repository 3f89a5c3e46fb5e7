#include "runner/viewed_run.hpp"

#include "bridle/platform/terminal.hpp"
#include "runner/after_run_text.hpp"

namespace bridle::runner {

ViewedRun::ViewedRun(ViewOptions options, FailedCases last_failed,
                     std::vector<std::string> rerun_words)
    : options_(options),
      last_failed_(std::move(last_failed)),
      rerun_words_(std::move(rerun_words)) {}

bool ViewedRun::nothing_to_run() const { return options_.rerun_failed && !last_failed_.known(); }

int ViewedRun::tell_nothing_to_run() const {
  (void)platform::write_all(platform::StdStream::error, last_failed_.none_to_run_note());
  return 0;
}

CaseTable ViewedRun::table(CaseTable all) {
  selection_.emplace(last_failed_.select(all, options_.rerun_failed));
  return selection_->table();
}

std::function<bool(const CaseDescriptor&)> ViewedRun::runs_first() const {
  if (!options_.failed_first) return nullptr;
  return last_failed_.predicate();
}

void ViewedRun::read_settings(const Settings& settings) {
  console_words_ = settings.format == FormatKind::pretty || settings.format == FormatKind::terse;
  // The terse report's dots share their line with nothing.
  status_line_ =
      settings.format == FormatKind::pretty && platform::is_terminal(platform::StdStream::output);
  repeats_ = settings.repetition.repeat;
}

bool ViewedRun::wants_times() const { return console_words_ && options_.slowest > 0; }

void ViewedRun::attach(RunOptions& options,
                       std::function<std::unique_ptr<CaseExecutor>()> make_executor) {
  options.on_reported = [this](const CompletedCase& completed) { tally_.reported(completed); };
  if (selection_) options.filtered_out_before += selection_->filtered_out();
  options.executor = [this, make = std::move(make_executor)](ReportOutput& output,
                                                             const PreparedRun& selected) {
    ran_ = true;
    return make_live_view(make(), output, tally_,
                          {.status_line = status_line_, .total = selected.case_count() * repeats_});
  };
}

int ViewedRun::finish(int status) const {
  // A listing, or a line the harness refused, ran nothing to keep.
  if (!ran_) return status;
  last_failed_.keep(tally_.failed_names());
  if (console_words_) {
    (void)platform::write_all(
        platform::StdStream::output,
        slowest_cases_text(tally_.times(), options_.slowest) +
            rerun_command_text(rerun_words_, unique_names(tally_.failed_names())));
  }
  return status;
}

}  // namespace bridle::runner
