#include "runner/live_view.hpp"

#include <algorithm>
#include <unordered_map>

#include "bridle/platform/terminal.hpp"
#include "runner/status_line.hpp"

namespace bridle::runner {

void RunTally::started(std::size_t sequence, std::string_view name) { names_[sequence] = name; }

void RunTally::reported(const CompletedCase& completed) {
  ++done_;
  if (completed.result.is_failure()) {
    const auto found = names_.find(completed.sequence);
    failed_names_.emplace_back(found != names_.end() ? found->second : completed.descriptor->name);
  }
  // Each run of a repeated case is timed under its own name.
  if (completed.result.kind != ResultKind::ignored)
    times_.push_back(
        {std::string(completed.descriptor->name), completed.exec_time.value_or(Duration{})});
}

namespace {

/// How often the status line is drawn anew while the run waits.
constexpr auto kRedrawEvery = std::chrono::milliseconds(200);

class LiveView final : public CaseExecutor {
 public:
  LiveView(std::unique_ptr<CaseExecutor> inner, ReportOutput& output, RunTally& tally,
           LiveViewChoices choices)
      : inner_(std::move(inner)),
        output_(output),
        tally_(tally),
        choices_(choices),
        run_started_(Clock::now()) {}

  void use_case_threads(std::size_t case_threads) override {
    case_threads_ = case_threads;
    inner_->use_case_threads(case_threads);
  }
  std::size_t lookahead() const override { return inner_->lookahead(); }
  void start(const RunEntry& entry) override { inner_->start(entry); }

  std::expected<std::optional<Event>, platform::PlatformError> next(
      std::optional<Clock::time_point> deadline) override {
    // What is at hand goes to the run loop at once; the view is brought up
    // to date only before a wait.
    auto event = inner_->next(Clock::time_point{});
    if (!event || *event) return noted(std::move(event));
    const bool line = choices_.status_line && case_threads_ > 1;
    while (true) {
      if (line) {
        if (auto drawn = draw(); !drawn) return std::unexpected(drawn.error());
      }
      if (auto flushed = output_.flush_held(); !flushed) return std::unexpected(flushed.error());
      std::optional<Clock::time_point> until = deadline;
      if (line) until = std::min(deadline.value_or(Clock::time_point::max()), next_redraw());
      event = inner_->next(until);
      if (!event || *event || !line || (deadline && Clock::now() >= *deadline)) break;
    }
    if (auto erased = erase(); !erased) return std::unexpected(erased.error());
    return noted(std::move(event));
  }

  bool has_event_at_hand() const override { return inner_->has_event_at_hand(); }
  void use_fresh_process() override { inner_->use_fresh_process(); }
  void all_handed_over() override { inner_->all_handed_over(); }
  void let_workers_end() override { inner_->let_workers_end(); }
  void finish_run() override { inner_->finish_run(); }
  void abandon() override { inner_->abandon(); }
  void begin_abandoning() override { inner_->begin_abandoning(); }
  bool cases_write_standard_output() const override {
    return inner_->cases_write_standard_output();
  }
  bool failed_outside_cases() const override { return inner_->failed_outside_cases(); }

 private:
  /// Keeps track of the cases running now.
  std::expected<std::optional<Event>, platform::PlatformError> noted(
      std::expected<std::optional<Event>, platform::PlatformError> event) {
    if (!event || !*event) return event;
    if (const auto* started = std::get_if<Started>(&**event)) {
      running_[started->entry->sequence] = {started->entry->descriptor->name, Clock::now()};
      tally_.started(started->entry->sequence, started->entry->descriptor->name);
    } else {
      running_.erase(std::get<CompletedCase>(**event).sequence);
    }
    return event;
  }

  Clock::time_point next_redraw() const { return drawn_at_ + kRedrawEvery; }

  /// The status line as the run stands now, in place of the one drawn
  /// before; nothing when it reads the same.
  Status draw() {
    const auto now = Clock::now();
    std::vector<RunningCase> running;
    running.reserve(running_.size());
    for (const auto& [sequence, each] : running_) running.push_back(each);
    std::string text =
        status_line({tally_.done(), choices_.total, tally_.failed(), run_started_, now, running},
                    platform::terminal_columns(platform::StdStream::output));
    drawn_at_ = now;
    if (drawn_ && drawn_text_ == text) return {};
    if (auto erased = erase(); !erased) return erased;
    if (auto written = output_.write(text); !written) return written;
    drawn_ = true;
    drawn_text_ = std::move(text);
    return {};
  }

  /// Back to the start of an empty line: over the line in spaces, which
  /// every terminal clears the same way, and back again.
  Status erase() {
    if (!drawn_) return {};
    drawn_ = false;
    return output_.write("\r" + std::string(text_columns(drawn_text_), ' ') + "\r");
  }

  std::unique_ptr<CaseExecutor> inner_;
  ReportOutput& output_;
  RunTally& tally_;
  const LiveViewChoices choices_;
  const Clock::time_point run_started_;
  std::size_t case_threads_ = 1;
  std::unordered_map<std::size_t, RunningCase> running_;
  Clock::time_point drawn_at_;
  bool drawn_ = false;
  std::string drawn_text_;
};

}  // namespace

std::unique_ptr<CaseExecutor> make_live_view(std::unique_ptr<CaseExecutor> inner,
                                             ReportOutput& output, RunTally& tally,
                                             LiveViewChoices choices) {
  return std::make_unique<LiveView>(std::move(inner), output, tally, choices);
}

}  // namespace bridle::runner
