#include "bridle/harness/supervised/flight_ledger.hpp"

#include <gtest/gtest.h>

#include <array>
#include <sstream>
#include <string>
#include <vector>

#include "bridle/platform/fatal_events.hpp"

namespace {

using bridle::CaseExecutor;
using bridle::CompletedCase;
using bridle::FlightLedger;
using bridle::ResultKind;
using bridle::RunEntry;
using bridle::WorkerDeath;
using bridle::WorkerEndCause;
using bridle::worker_protocol::BoardEntry;
using bridle::worker_protocol::Report;
using Clock = FlightLedger::Clock;
using std::chrono::milliseconds;

// Five cases, a to e, numbered 0 to 4 in selection order.
const std::array<bridle::CaseDescriptor, 5> kDescriptors = [] {
  std::array<bridle::CaseDescriptor, 5> descriptors;
  static const char* const names[] = {"a", "b", "c", "d", "e"};
  for (std::size_t i = 0; i < descriptors.size(); ++i) descriptors[i].name = names[i];
  return descriptors;
}();
const std::array<RunEntry, 5> kEntries = [] {
  std::array<RunEntry, 5> entries;
  for (std::size_t i = 0; i < entries.size(); ++i) entries[i] = {i, &kDescriptors[i]};
  return entries;
}();

// Only the first letter counts, so a board word such as "c=6!" can be passed whole and gives 2.
// The result is used as an index without a range check: steps may name only a to e.
std::size_t sequence_of(const std::string& name) { return static_cast<std::size_t>(name[0] - 'a'); }

// What the run loop hears, one line an event: "start a", or the case, its
// result word, then its message, output and time where it has them:
// "a failed: MESSAGE | OUTPUT <0.020s>".
std::string line_of(const CaseExecutor::Event& event) {
  if (const auto* started = std::get_if<CaseExecutor::Started>(&event)) {
    return "start " + std::string(started->entry->descriptor->name);
  }
  const auto& completed = std::get<CompletedCase>(event);
  static const char* const words[] = {"ok", "failed", "failed", "timeout", "ignored", "measured"};
  std::string line = std::string(completed.descriptor->name) + " " +
                     (completed.result.kind == ResultKind::failed_with_message
                          ? "failed: " + completed.result.message
                          : words[static_cast<int>(completed.result.kind)]);
  if (!completed.captured.empty()) line += " | " + completed.captured;
  if (completed.exec_time) line += " <" + bridle::execution_time_text(*completed.exec_time) + ">";
  return line;
}

// The steps of a scenario, a line each, times in milliseconds from the
// start:
//   hand a b c           the run loop hands cases over
//   send a b c           the ledger sends exactly these (none: "send")
//   start a 10           a start record: a started at 10
//   pass a / fail a      a result record (a pass's time is 0.010s)
//   board a=10 b=5!      the board: started at 10; "!": its thread ended
//   dies 30 signal 11 [words a]   the worker died at 30 by a signal or an
//   dies 30 exit 3 [words a]      exit (the last words name a case and
//                                 carry "last words of a")
//   mute 20              the worker said no more at 20 (the board as set)
//   killed 100           the supervisor killed it at a deadline at 100
//   deadline 100         the next deadline is at 100 (none: "deadline")
//   overdue 100 a b      past their deadlines at 100: a and b (none: "overdue 100")
//   told a               a, past its deadline, printed "so far from a" (no line end)
//   all told 100 / not all told 100   whether those past their deadlines told
struct Scenario {
  const char* name;
  std::size_t case_threads;
  // Without a value the ledger gets no case timeout, and no deadline is expected.
  std::optional<int> timeout_ms;
  std::vector<std::string> steps;
  /// Everything the run loop hears, in order.
  std::vector<std::string> heard;
};

class Player {
 public:
  // Results are timed, and starts are not announced before sending: a "start a" line is heard only
  // after a start record, a board or a worker's end tells of it.
  Player(const Scenario& scenario)
      : ledger_({scenario.timeout_ms
                     ? std::optional(std::chrono::nanoseconds(milliseconds(*scenario.timeout_ms)))
                     : std::nullopt,
                 true, false}) {
    ledger_.use_case_threads(scenario.case_threads);
  }

  void play(const std::string& step) {
    std::istringstream words(step);
    std::string verb;
    words >> verb;
    if (verb == "hand") {
      for (std::string name; words >> name;) ledger_.hand_over(kEntries[sequence_of(name)]);
    } else if (verb == "send") {
      std::string expected, sent;
      for (std::string name; words >> name;) expected += name + " ";
      for (const auto& command : ledger_.take_sendable()) {
        sent += std::string(kEntries[command.sequence].descriptor->name) + " ";
      }
      EXPECT_EQ(sent, expected) << step;
    } else if (verb == "start") {
      std::string name;
      int at = 0;
      words >> name >> at;
      Report report;
      report.sequence = sequence_of(name);
      report.started = true;
      report.started_at = time(at);
      ledger_.on_report(report);
    } else if (verb == "pass" || verb == "fail") {
      std::string name;
      words >> name;
      Report report;
      report.sequence = sequence_of(name);
      report.exec_time = bridle::Duration{0, 10'000'000};
      if (verb == "fail") report.result = {ResultKind::failed, {}};
      report.captured = "output of " + name + "\n";
      ledger_.on_report(report);
    } else if (verb == "board") {
      board_.assign(kEntries.size(), {});
      for (std::string entry; words >> entry;) {
        BoardEntry& slot = board_[sequence_of(entry)];
        slot.started_at = time(std::stoi(entry.substr(2)));
        slot.ended = entry.back() == '!';
      }
    } else if (verb == "dies" || verb == "killed") {
      int at = 0;
      words >> at;
      WorkerDeath death;
      death.end = {std::nullopt, 9};
      std::string how, name;
      int number = 0;
      if (words >> how >> number) {
        death.end = how == "signal" ? bridle::platform::ProcessEnd{std::nullopt, number}
                                    : bridle::platform::ProcessEnd{number, 0};
      }
      if (words >> how >> name) {
        using Kind = bridle::worker_journal::LastWords::Kind;
        death.last_words = {death.end.signal != 0 ? Kind::signal : Kind::exit, number, name,
                            "last words of " + name + "\n"};
      }
      ledger_.on_worker_end(
          death, board_,
          verb == "dies" ? WorkerEndCause::by_itself : WorkerEndCause::killed_at_deadline,
          time(at));
      board_.clear();
    } else if (verb == "mute") {
      int at = 0;
      words >> at;
      ledger_.on_worker_mute(board_, time(at));
    } else if (verb == "overdue") {
      int at = 0;
      words >> at;
      std::string expected, late;
      for (std::string name; words >> name;) expected += name + " ";
      for (std::size_t sequence : ledger_.overdue(time(at))) {
        late += std::string(kEntries[sequence].descriptor->name) + " ";
      }
      EXPECT_EQ(late, expected) << step;
    } else if (verb == "told") {
      std::string name;
      words >> name;
      Report report;
      report.sequence = sequence_of(name);
      report.output_so_far = true;
      report.captured = "so far from " + name;
      ledger_.on_report(report);
    } else if (verb == "all" || verb == "not") {
      std::string word;
      int at = 0;
      if (verb == "not") words >> word;
      words >> word >> at;
      EXPECT_EQ(ledger_.overdue_have_told(time(at)), verb == "all") << step;
    } else if (verb == "deadline") {
      int at = -1;
      words >> at;
      auto deadline = ledger_.next_deadline();
      EXPECT_EQ(deadline.has_value(), at >= 0) << step;
      if (deadline && at >= 0) {
        EXPECT_EQ(*deadline, time(at)) << step;
      }
    } else {
      ADD_FAILURE() << "no such step: " << step;
    }
    while (auto event = ledger_.next_event()) heard_.push_back(line_of(*event));
    if (auto failure = ledger_.take_outside_failure()) heard_.push_back("error: " + *failure);
  }

  const std::vector<std::string>& heard() const { return heard_; }

 private:
  // Counts from a fixed point, so equal numbers give equal time points and deadlines compare
  // exactly: a start at 10 with a timeout of 100 is due at 110.
  static Clock::time_point time(int ms) {
    return Clock::time_point(std::chrono::hours(1)) + milliseconds(ms);
  }

  FlightLedger ledger_;
  std::vector<BoardEntry> board_;
  std::vector<std::string> heard_;
};

// How a signal reads is the platform's (an exception code on Windows); the
// end-to-end tests hold each platform's words to the letter.
const std::string kKilled =
    "the process " + bridle::platform::fatal_signal_text(9) + " while this case ran";
// The number must match the "signal 11" of the steps, as 9 does above.
const std::string kSegv =
    "the process " + bridle::platform::fatal_signal_text(11) + " while this case ran";
// Follows the death's text when each suspect passed alone. If one of them is caught, the others
// keep their plain pass.
const std::string kNotKnown =
    " beside other cases; run again alone it passed, so which of them ended the process is not "
    "known";

const Scenario kScenarios[] = {
    {"cases that pass are reported as they finish",
     2,
     {},
     {"hand a b c", "send a b c", "start a 0", "start b 1", "pass b", "start c 12", "pass a",
      "pass c"},
     {"start a", "start b", "b ok | output of b\n <0.010s>", "start c",
      "a ok | output of a\n <0.010s>", "c ok | output of c\n <0.010s>"}},

    {"a kill from outside makes suspects of the running cases only; the rest run again unseen",
     2,
     {},
     {"hand a b c d", "send a b c d", "start a 0", "start b 0", "board a=0 b=0", "dies 20 signal 9",
      "send a", "start a 30", "pass a", "send b", "start b 40", "pass b", "send c d", "start c 50",
      "pass c", "start d 51", "pass d"},
     {"start a", "start b", "a failed: " + kKilled + kNotKnown + " | output of a\n <0.010s>",
      "b failed: " + kKilled + kNotKnown + " | output of b\n <0.010s>", "start c",
      "c ok | output of c\n <0.010s>", "start d", "d ok | output of d\n <0.010s>"}},

    {"the board knows what the records lost: a start never told, a result lost on the way",
     2,
     {},
     {"hand a b c", "send a b c", "start a 0", "board a=0! b=5 c=6!", "dies 25 signal 11 words b",
      "send a c", "start a 30", "pass a", "start c 31", "pass c"},
     {"start a", "start b", "b failed: " + kSegv + " | last words of b\n <0.020s>",
      "a ok | output of a\n <0.010s>", "start c", "c ok | output of c\n <0.010s>"}},

    {"one running case is the culprit even without last words",
     1,
     {},
     {"hand a b", "send a b", "start a 10", "dies 40 exit 0", "send b", "start b 50", "pass b"},
     {"start a", "a failed: the case ended the process with exit status 0 <0.030s>", "start b",
      "b ok | output of b\n <0.010s>"}},

    {"a death before any record left: the time runs from the board's start",
     1,
     {},
     {"hand a", "send a", "board a=5", "dies 25 signal 11 words a"},
     {"start a", "a failed: " + kSegv + " | last words of a\n <0.020s>"}},

    {"a case whose start nobody knows has no time",
     1,
     {},
     {"hand a", "send a", "dies 25 signal 11 words a"},
     {"start a", "a failed: " + kSegv + " | last words of a\n"}},

    {"a worker that dies while no case runs fails the run and loses no case",
     2,
     {},
     {"hand a b", "send a b", "dies 5 signal 9", "send a b", "start a 10", "pass a", "start b 10",
      "pass b"},
     {"error: the worker process ended while no case ran: " + kKilled, "start a",
      "a ok | output of a\n <0.010s>", "start b", "b ok | output of b\n <0.010s>"}},

    {"a culprit found alone fails; the other suspect keeps its pass",
     2,
     {},
     {"hand a b", "send a b", "start a 0", "start b 0", "board a=0 b=0", "dies 20 signal 9",
      "send a", "start a 30", "pass a", "send b", "start b 40", "board b=40",
      "dies 60 signal 11 words b"},
     {"start a", "start b", "a ok | output of a\n <0.010s>",
      "b failed: " + kSegv + " | last words of b\n <0.020s>"}},

    {"a deadline fails the case past it; the others run again",
     2,
     100,
     {"hand a b c", "send a b c", "start a 0", "start b 50", "deadline 100", "killed 100",
      "send b c", "start b 110", "pass b", "deadline", "start c 120", "pass c", "deadline"},
     {"start a", "start b",
      "a timeout | the case ran past its deadline of 0.1s (HARNESS_CASE_TIMEOUT) and was "
      "killed\n <0.100s>",
      "b ok | output of b\n <0.010s>", "start c", "c ok | output of c\n <0.010s>"}},

    {"a case past its deadline shows what it printed so far, told before the kill",
     2,
     100,
     {"hand a b", "send a b", "start a 0", "start b 50", "overdue 99", "overdue 100 a",
      "not all told 100", "told a", "all told 100", "killed 110", "send b", "start b 120",
      "pass b"},
     {"start a", "start b",
      "a timeout | so far from a\nthe case ran past its deadline of 0.1s (HARNESS_CASE_TIMEOUT) "
      "and was killed\n <0.110s>",
      "b ok | output of b\n <0.010s>"}},

    {"a worker that replaced itself is killed at the deadline of a case it never told of",
     1,
     100,
     {"hand a b", "send a b", "deadline", "board a=3", "mute 5", "deadline 103", "board a=3",
      "killed 103", "send b", "start b 110", "pass b"},
     {"start a",
      "a timeout | the case ran past its deadline of 0.1s (HARNESS_CASE_TIMEOUT) and was "
      "killed\n <0.100s>",
      "start b", "b ok | output of b\n <0.010s>"}},

    {"a silent worker with two running cases past a deadline: each runs again alone",
     2,
     100,
     {"hand a b", "send a b", "start a 0", "start b 10", "board a=0 b=10", "mute 20",
      "deadline 100", "board a=0 b=10", "killed 100", "send a", "start a 110", "pass a", "send b",
      "start b 130", "deadline 230", "killed 230"},
     {"start a", "start b", "a ok | output of a\n <0.010s>",
      "b timeout | the case ran past its deadline of 0.1s (HARNESS_CASE_TIMEOUT) and was "
      "killed\n <0.100s>"}},

    {"a retried case beside a crash is a case of its own again",
     2,
     {},
     {"hand a b", "send a b", "start a 0", "start b 0", "fail a", "board a=0! b=0",
      "dies 20 signal 11 words b", "hand a", "send a", "start a 30", "pass a"},
     {"start a", "start b", "a failed | output of a\n <0.010s>",
      "b failed: " + kSegv + " | last words of b\n <0.020s>", "start a",
      "a ok | output of a\n <0.010s>"}},
};

TEST(FlightLedger, DecidesEachCaseInFlightAsTheScenarioSays) {
  for (const Scenario& scenario : kScenarios) {
    SCOPED_TRACE(scenario.name);
    Player player(scenario);
    for (const auto& step : scenario.steps) player.play(step);
    // Compares the whole list, so an extra, missing or misplaced event fails as well.
    EXPECT_EQ(player.heard(), scenario.heard);
  }
}

// With --no-capture a case's start is told before it is sent, so that what
// it prints follows its start line; while suspects run, nothing new is.
TEST(FlightLedger, AnnouncesBeforeSendingWhenOutputIsRelayed) {
  FlightLedger ledger({std::nullopt, false, true});
  ledger.use_case_threads(2);
  ledger.hand_over(kEntries[0]);
  ledger.hand_over(kEntries[1]);
  // Two cases wait and two may run, yet nothing is sent: the run loop has not yet heard a's start.
  EXPECT_TRUE(ledger.take_sendable().empty());
  auto first = ledger.next_event();
  ASSERT_TRUE(first.has_value());
  EXPECT_EQ(line_of(*first), "start a");
  auto sent = ledger.take_sendable();
  // Only a goes out, since b's start has not been heard. The assertion stops the test before the
  // indexing below could read an empty list.
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].sequence, 0u);
  // The command carries the thread count set above, even when it is the only case sent.
  EXPECT_EQ(sent[0].case_threads, 2u);
}

}  // namespace
