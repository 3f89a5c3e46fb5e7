#include "bridle/harness/formats/tee_format.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <system_error>
#include <vector>

#include "bridle/harness/execution/run_state.hpp"

namespace {

using bridle::CaseDescriptor;
using bridle::CompletedCase;
using bridle::ReportFormat;
using bridle::RunState;
using bridle::Status;

/// Writes each event it is told into one log, as `side:event`, a case's
/// event with `+time` when the case came with its time; fails the event
/// named `fails_at`, as a full disk would.
class Recorder final : public ReportFormat {
 public:
  Recorder(std::string side, std::vector<std::string>& log, std::string fails_at = "")
      : side_(std::move(side)), log_(log), fails_at_(std::move(fails_at)) {}

  Status on_discovery_start() override { return told("discovery_start"); }
  Status on_case_discovered(const CaseDescriptor&, std::string_view kind) override {
    return told("discovered " + std::string(kind));
  }
  Status on_discovery_finish(const bridle::DiscoveryCounts&) override {
    return told("discovery_finish");
  }
  Status on_run_start(std::size_t count, std::optional<std::uint64_t>) override {
    return told("run_start " + std::to_string(count));
  }
  Status on_case_start(const CaseDescriptor&) override { return told("case_start"); }
  Status on_timeout(const CaseDescriptor&) override { return told("timeout"); }
  Status on_result(const CompletedCase& completed, const RunState&) override {
    return told(completed.exec_time ? "result+time" : "result");
  }
  Status on_retry(const CompletedCase& failed_try, const RunState&) override {
    return told(failed_try.exec_time ? "retry+time" : "retry");
  }
  Status on_retry_start(const CaseDescriptor&) override { return told("retry_start"); }
  std::expected<bool, bridle::platform::PlatformError> on_run_finish(const RunState&) override {
    if (auto done = told("run_finish"); !done) return std::unexpected(done.error());
    return side_ == "main";
  }

 private:
  Status told(const std::string& event) {
    log_.push_back(side_ + ":" + event);
    if (event == fails_at_) {
      return std::unexpected(bridle::platform::PlatformError{
          side_ + " write", std::make_error_code(std::errc::no_space_on_device)});
    }
    return {};
  }

  std::string side_;
  std::vector<std::string>& log_;
  std::string fails_at_;
};

/// Tells the tee every event once, in firing order, and gives the status
/// of each event and the run's success as `event=ok|error`.
std::vector<std::string> tell_every_event(bridle::TeeFormat& tee) {
  CaseDescriptor descriptor;
  descriptor.name = "a_case";
  CompletedCase timed;
  timed.descriptor = &descriptor;
  timed.exec_time = bridle::Duration::from_millis(12);
  RunState state;
  std::vector<std::string> statuses;
  auto said = [&](const char* event, bool ok) {
    statuses.push_back(std::string(event) + (ok ? "=ok" : "=error"));
  };
  said("discovery_start", tee.on_discovery_start().has_value());
  said("discovered", tee.on_case_discovered(descriptor, "test").has_value());
  said("discovery_finish", tee.on_discovery_finish({1, 0, 0}).has_value());
  said("run_start", tee.on_run_start(1, std::nullopt).has_value());
  said("case_start", tee.on_case_start(descriptor).has_value());
  said("timeout", tee.on_timeout(descriptor).has_value());
  said("retry", tee.on_retry(timed, state).has_value());
  said("retry_start", tee.on_retry_start(descriptor).has_value());
  said("result", tee.on_result(timed, state).has_value());
  auto finished = tee.on_run_finish(state);
  said("run_finish", finished.has_value() && *finished);
  return statuses;
}

const std::vector<std::string> kBothSides = {
    "main:discovery_start",   "second:discovery_start", "main:discovered test",
    "second:discovered test", "main:discovery_finish",  "second:discovery_finish",
    "main:run_start 1",       "second:run_start 1",     "main:case_start",
    "second:case_start",      "main:timeout",           "second:timeout",
    "main:retry+time",        "second:retry+time",      "main:retry_start",
    "second:retry_start",     "main:result+time",       "second:result+time",
    "main:run_finish",        "second:run_finish"};

const std::vector<std::string> kAllOk = {
    "discovery_start=ok", "discovered=ok", "discovery_finish=ok", "run_start=ok", "case_start=ok",
    "timeout=ok",         "retry=ok",      "retry_start=ok",      "result=ok",    "run_finish=ok"};

TEST(TeeFormat, TellsEveryEventToTheMainFormatThenTheSecond) {
  std::vector<std::string> log;
  bridle::TeeFormat tee(std::make_unique<Recorder>("main", log),
                        std::make_unique<Recorder>("second", log));
  // The run's success is the main format's: the second says it failed.
  EXPECT_EQ(tell_every_event(tee), kAllOk);
  EXPECT_EQ(log, kBothSides);
  EXPECT_FALSE(tee.second_failure());
}

TEST(TeeFormat, AnUntimedMainFormatGetsEachCaseWithoutItsTime) {
  std::vector<std::string> log;
  bridle::TeeFormat tee(std::make_unique<Recorder>("main", log),
                        std::make_unique<Recorder>("second", log), true);
  EXPECT_EQ(tell_every_event(tee), kAllOk);
  std::vector<std::string> expected = kBothSides;
  for (std::string& event : expected) {
    if (event == "main:retry+time") event = "main:retry";
    if (event == "main:result+time") event = "main:result";
  }
  EXPECT_EQ(log, expected);
}

// The second format failing at any event stops only the second: it is told
// nothing more, the main report goes on whole, and the failure is kept.
TEST(TeeFormat, TheSecondFormatsFailureStopsOnlyTheSecond) {
  for (std::string fails_at :
       {"discovery_start", "run_start 1", "timeout", "retry+time", "result+time", "run_finish"}) {
    SCOPED_TRACE(fails_at);
    std::vector<std::string> log;
    bridle::TeeFormat tee(std::make_unique<Recorder>("main", log),
                          std::make_unique<Recorder>("second", log, fails_at));
    EXPECT_EQ(tell_every_event(tee), kAllOk);
    std::vector<std::string> expected;
    bool second_failed = false;
    for (const std::string& event : kBothSides) {
      if (event.starts_with("second:") && second_failed) continue;
      expected.push_back(event);
      if (event == "second:" + fails_at) second_failed = true;
    }
    EXPECT_EQ(log, expected);
    ASSERT_TRUE(tee.second_failure());
    EXPECT_EQ(tee.second_failure()->call, "second write");
  }
}

// The main format failing is the event's failure, and the second is not
// told of that event.
TEST(TeeFormat, TheMainFormatsFailureIsTheEvents) {
  for (std::string fails_at : {"discovery_start", "case_start", "result+time", "run_finish"}) {
    SCOPED_TRACE(fails_at);
    std::vector<std::string> log;
    bridle::TeeFormat tee(std::make_unique<Recorder>("main", log, fails_at),
                          std::make_unique<Recorder>("second", log));
    const std::string failing_event = fails_at.substr(0, fails_at.find_first_of(" +"));
    std::vector<std::string> expected;
    for (const std::string& status : kAllOk) {
      const std::string event = status.substr(0, status.find('='));
      expected.push_back(event == failing_event ? event + "=error" : status);
    }
    EXPECT_EQ(tell_every_event(tee), expected);
    EXPECT_EQ(std::count(log.begin(), log.end(), "second:" + fails_at), 0);
    EXPECT_EQ(std::count(log.begin(), log.end(), "main:" + fails_at), 1);
    EXPECT_FALSE(tee.second_failure());
  }
}

}  // namespace
