#include "runner/live_view.hpp"

#include <gtest/gtest.h>

#include <deque>

namespace {

using bridle::CaseDescriptor;
using bridle::CaseExecutor;
using bridle::CompletedCase;
using bridle::ReportOutput;
using bridle::ResultKind;
using bridle::RunEntry;
using bridle::runner::LiveViewChoices;
using bridle::runner::make_live_view;
using bridle::runner::RunTally;

/// An executor that answers each `next` from a script: an event, or none.
/// It notes what standard output had received whenever it was asked to
/// wait rather than only to give what is at hand.
class ScriptedExecutor final : public CaseExecutor {
 public:
  ScriptedExecutor(std::deque<std::optional<Event>> script, const std::string& written,
                   std::vector<std::string>& seen_at_waits)
      : script_(std::move(script)), written_(written), seen_at_waits_(seen_at_waits) {}

  void start(const RunEntry&) override {}
  std::expected<std::optional<Event>, bridle::platform::PlatformError> next(
      std::optional<Clock::time_point> deadline) override {
    const bool waits = !deadline || *deadline != Clock::time_point{};
    if (!waits) {
      // Only a scripted event marked at hand is given to a look.
      if (script_.empty() || !at_hand_) return std::nullopt;
    } else {
      seen_at_waits_.push_back(written_);
    }
    if (script_.empty()) return std::nullopt;
    auto event = std::move(script_.front());
    script_.pop_front();
    return event;
  }
  void abandon() override {}
  bool cases_write_standard_output() const override { return false; }

  /// The next scripted event is at hand when asked, not waited for.
  bool at_hand_ = false;

 private:
  std::deque<std::optional<Event>> script_;
  const std::string& written_;
  std::vector<std::string>& seen_at_waits_;
};

CaseDescriptor named(std::string_view name) {
  CaseDescriptor descriptor;
  descriptor.name = name;
  return descriptor;
}

struct Fixture {
  CaseDescriptor slow = named("slow one");
  CaseDescriptor quick = named("quick");
  RunEntry slow_entry{0, &slow};
  RunEntry quick_entry{1, &quick};
  std::string written;
  std::vector<std::string> seen_at_waits;
  ReportOutput output{[this](std::string_view bytes) -> bridle::Status {
    written += bytes;
    return {};
  }};
  RunTally tally;

  CompletedCase completed(const RunEntry& entry, ResultKind kind) const {
    CompletedCase done;
    done.descriptor = entry.descriptor;
    done.sequence = entry.sequence;
    done.result = {kind, {}};
    return done;
  }
};

// What the run loop writes between events is held; before every wait the
// status line is drawn below it and everything goes out, and the line is
// erased, a space per character, before the loop writes again.
TEST(LiveView, DrawsTheStatusLineBeforeEachWaitAndErasesItBeforeTheLoopWrites) {
  Fixture f;
  f.output.hold_writes();
  auto script = std::deque<std::optional<CaseExecutor::Event>>{
      CaseExecutor::Started{&f.slow_entry}, CaseExecutor::Started{&f.quick_entry},
      f.completed(f.quick_entry, ResultKind::failed), std::nullopt};
  auto inner = std::make_unique<ScriptedExecutor>(std::move(script), f.written, f.seen_at_waits);
  ScriptedExecutor& scripted = *inner;
  auto view = make_live_view(std::move(inner), f.output, f.tally,
                             LiveViewChoices{.status_line = true, .total = 2});
  view->use_case_threads(2);

  auto first = view->next(std::nullopt);
  ASSERT_TRUE(first && *first);
  // The second start is at hand: no line is drawn for it.
  scripted.at_hand_ = true;
  auto second = view->next(std::nullopt);
  ASSERT_TRUE(second && *second);
  scripted.at_hand_ = false;
  auto third = view->next(std::nullopt);
  ASSERT_TRUE(third && *third);
  ASSERT_TRUE(f.output.write("test quick ... FAILED\n").has_value());
  f.tally.reported(std::get<CompletedCase>(**third));
  // The run loop's own deadline has passed: the wait ends with nothing.
  auto fourth = view->next(CaseExecutor::Clock::now());
  ASSERT_TRUE(fourth.has_value());
  EXPECT_FALSE(fourth->has_value());
  ASSERT_TRUE(f.output.stop_holding().has_value());

  const std::string first_line = "[0/2] 0 failed, 0s";
  const std::string running_line = "[0/2] 0 failed, 0s; running: slow one 0s, quick 0s";
  const std::string after_line = "[1/2] 1 failed, 0s; running: slow one 0s";
  const auto erase = [](const std::string& line) {
    return "\r" + std::string(line.size(), ' ') + "\r";
  };
  EXPECT_EQ(
      f.seen_at_waits,
      (std::vector<std::string>{first_line, first_line + erase(first_line) + running_line,
                                first_line + erase(first_line) + running_line +
                                    erase(running_line) + "test quick ... FAILED\n" + after_line}));
  EXPECT_EQ(f.written, first_line + erase(first_line) + running_line + erase(running_line) +
                           "test quick ... FAILED\n" + after_line + erase(after_line));
}

// Without a status line (no terminal, or one case at a time), what the
// report holds still goes out before each wait, and nothing else is added.
TEST(LiveView, WithoutAStatusLineOnlyLetsTheReportOutBeforeAWait) {
  for (const auto& [status_line, threads] : {std::pair{false, 2}, std::pair{true, 1}}) {
    Fixture f;
    f.output.hold_writes();
    auto script = std::deque<std::optional<CaseExecutor::Event>>{
        CaseExecutor::Started{&f.quick_entry}, f.completed(f.quick_entry, ResultKind::ok)};
    auto view = make_live_view(
        std::make_unique<ScriptedExecutor>(std::move(script), f.written, f.seen_at_waits), f.output,
        f.tally, LiveViewChoices{.status_line = status_line, .total = 1});
    view->use_case_threads(threads);
    ASSERT_TRUE(view->next(std::nullopt).has_value());
    ASSERT_TRUE(f.output.write("held line\n").has_value());
    ASSERT_TRUE(view->next(std::nullopt).has_value());
    EXPECT_EQ(f.seen_at_waits, (std::vector<std::string>{"", "held line\n"}));
    EXPECT_EQ(f.written, "held line\n");
  }
}

// The failed cases are named as the table names them, whatever name a
// repeated run reports them under; each run is timed under its own.
TEST(LiveView, TallyNamesFailedCasesAsTheTableDoes) {
  RunTally tally;
  const CaseDescriptor shown = named("flaky (run 2 of 2)");
  tally.started(7, "flaky");
  CompletedCase done;
  done.descriptor = &shown;
  done.sequence = 7;
  done.result = {ResultKind::failed, {}};
  done.exec_time = bridle::Duration::from_chrono(std::chrono::milliseconds(20));
  tally.reported(done);
  const CaseDescriptor skipped = named("skipped");
  CompletedCase ignored;
  ignored.descriptor = &skipped;
  ignored.sequence = 8;
  ignored.result = {ResultKind::ignored, {}};
  tally.reported(ignored);
  EXPECT_EQ(tally.done(), 2u);
  EXPECT_EQ(tally.failed_names(), std::vector<std::string>{"flaky"});
  ASSERT_EQ(tally.times().size(), 1u);
  EXPECT_EQ(tally.times().front().name, "flaky (run 2 of 2)");
}

}  // namespace
