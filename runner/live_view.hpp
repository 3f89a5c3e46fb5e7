#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "bridle/harness/formats/report_output.hpp"
#include "bridle/harness/run/case_executor.hpp"
#include "runner/after_run_text.hpp"

namespace bridle::runner {

/// What the run has reported so far, result by result, as the report gives
/// them (a retried case's last try): for the status line while it runs,
/// and the slowest and failed cases once it is over.
class RunTally {
 public:
  /// A case starts, under the name the table gives it.
  void started(std::size_t sequence, std::string_view name);
  void reported(const CompletedCase& completed);

  std::size_t done() const { return done_; }
  std::size_t failed() const { return failed_names_.size(); }
  /// The cases that ran (not those ignored) with their times, where timed.
  const std::vector<TimedCase>& times() const { return times_; }
  /// The failed cases' names, in the order they were reported: each as the
  /// table names it, not as a repeated run reports it.
  const std::vector<std::string>& failed_names() const { return failed_names_; }

 private:
  std::unordered_map<std::size_t, std::string_view> names_;
  std::size_t done_ = 0;
  std::vector<TimedCase> times_;
  std::vector<std::string> failed_names_;
};

struct LiveViewChoices {
  /// A status line below the results (standard output is a terminal and
  /// the pretty report writes it); it shows while more than one case runs at
  /// once, since one case at a time already stands on the report's last line.
  bool status_line = false;
  /// How many results the run reports in all.
  std::size_t total = 0;
};

/// The executor `inner` with a live view of the run on `output`, the
/// report's: whatever the report waits to write goes out before the run
/// waits for its cases, so that results (and the harness's line for a case
/// still running past its long-running time) show as they come. The tally
/// hears of each case's start. With a
/// status line (`status_line`), it is drawn before each wait, as the run
/// stands then, and drawn anew every 200 ms while the wait lasts; it is
/// erased before the run loop writes anything (the line it writes and the
/// line drawn again after it go out in one write), so that it is gone when
/// the run ends.
std::unique_ptr<CaseExecutor> make_live_view(std::unique_ptr<CaseExecutor> inner,
                                             ReportOutput& output, RunTally& tally,
                                             LiveViewChoices choices);

}  // namespace bridle::runner
