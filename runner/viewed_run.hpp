#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "bridle/harness/run/run_loop.hpp"
#include "runner/failed_cases.hpp"
#include "runner/live_view.hpp"
#include "runner/view_options.hpp"

namespace bridle::runner {

/// What `bridle run` adds to a run of the harness's run loop, whatever its
/// cases come from: the cases that run (all, or those that failed last
/// time, or those first), the live view while it runs, and once it is
/// over the slowest cases, the command that runs the failed ones again,
/// and the record of them for the next run.
class ViewedRun {
 public:
  /// `rerun_words`: what stands between `bridle run` and `--exact` in the
  /// command that runs the failed cases again (the programs as given).
  ViewedRun(ViewOptions options, FailedCases last_failed, std::vector<std::string> rerun_words);
  ViewedRun(const ViewedRun&) = delete;
  ViewedRun& operator=(const ViewedRun&) = delete;

  /// --rerun-failed with no failed case known: the run does not happen.
  bool nothing_to_run() const;
  /// Says why on standard error; the command's status, 0.
  int tell_nothing_to_run() const;

  /// The cases to run, of all `all` holds; it lasts as long as this.
  CaseTable table(CaseTable all);
  /// With --failed-first, whether a case failed last time; else null.
  std::function<bool(const CaseDescriptor&)> runs_first() const;

  /// What the run takes from the settings, from `complete_settings`.
  void read_settings(const Settings& settings);
  /// Whether the cases' times are wanted (for the slowest cases).
  bool wants_times() const;
  /// Sets the options' `on_reported`, `filtered_out_before` and `executor`:
  /// the cases run in what `make_executor` makes, seen through the live view.
  void attach(RunOptions& options, std::function<std::unique_ptr<CaseExecutor>()> make_executor);
  /// Once the harness has run: keeps the record and writes what follows
  /// the report. Returns `status`, the harness's.
  int finish(int status) const;

 private:
  const ViewOptions options_;
  const FailedCases last_failed_;
  const std::vector<std::string> rerun_words_;
  std::optional<RerunSelection> selection_;
  RunTally tally_;
  bool ran_ = false;
  /// A report in words, not a document, stands on standard output.
  bool console_words_ = false;
  bool status_line_ = false;
  std::uint64_t repeats_ = 1;
};

}  // namespace bridle::runner
