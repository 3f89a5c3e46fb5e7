#include "runner/batch_reading.hpp"

#include <gtest/gtest.h>

namespace {

using bridle::CaseEvent;
using bridle::CaseVerdict;
using bridle::ListedCase;
using bridle::runner::BatchRange;
using bridle::runner::read_batch;

std::vector<ListedCase> listing(std::initializer_list<std::string_view> names) {
  std::vector<ListedCase> cases;
  for (auto name : names) {
    ListedCase listed;
    listed.name = name;
    listed.runs = !name.starts_with("DISABLED");
    cases.push_back(listed);
  }
  return cases;
}

CaseEvent started(std::string name) { return {CaseEvent::Kind::started, std::move(name), {}, {}}; }
CaseEvent ended(std::string name, CaseVerdict verdict = CaseVerdict::passed,
                std::string text = {}) {
  return {CaseEvent::Kind::ended, std::move(name), verdict, std::move(text)};
}

/// The reading as text: `position:verdict(text)` per result, then the rest.
std::string reading_text(const bridle::runner::BatchReading& reading) {
  static constexpr const char* kVerdicts[] = {"passed", "failed", "skipped"};
  std::string text;
  for (const auto& result : reading.results)
    text += std::to_string(result.position) + ":" + kVerdicts[static_cast<int>(result.verdict)] +
            (result.text.empty() ? "" : "(" + result.text + ")") + " ";
  return text + "rest [" + std::to_string(reading.rest.first) + "+" +
         std::to_string(reading.rest.count) + "]" + (reading.one_at_a_time ? " alone" : "");
}

const auto kListing = listing({"a", "b", "DISABLED_c", "d", "e"});

TEST(BatchReading, SettlesEveryCaseOfAFinishedBatch) {
  const std::vector<CaseEvent> events = {started("b"), ended("b"),
                                         started("d"), ended("d", CaseVerdict::failed, "no"),
                                         started("e"), ended("e", CaseVerdict::skipped)};
  EXPECT_EQ(
      reading_text(read_batch(kListing, {1, 4}, events, std::nullopt, "it exited with status 1")),
      "1:passed 3:failed(no) 4:skipped rest [0+0]");
}

// The case the process stopped in fails with what happened; the rest of
// the batch runs again.
TEST(BatchReading, FailsTheCaseThatStoppedItsProcess) {
  const std::vector<CaseEvent> events = {started("a"), ended("a"), started("b")};
  EXPECT_EQ(reading_text(read_batch(kListing, {0, 5}, events, "b", "it was ended by a signal")),
            "0:passed 1:failed(the case stopped its process: it was ended by a signal) rest [3+2]");
  EXPECT_EQ(reading_text(read_batch(kListing, {3, 2}, std::vector{started("d")}, "d",
                                    "it exited with status 0")),
            "3:failed(the case stopped its process: it exited with status 0) rest [4+1]");
}

// A process that stopped where its reporter cannot say in which case
// leaves every case it did not report to run one per process; a batch of
// one case settles it, so that no batch runs again forever.
TEST(BatchReading, LeavesAnUntoldStopToCasesRunAlone) {
  EXPECT_EQ(reading_text(read_batch(kListing, {0, 2}, {}, std::nullopt, "it exited with status 3")),
            "rest [0+2] alone");
  EXPECT_EQ(reading_text(read_batch(kListing, {0, 4}, std::vector{started("a"), ended("a")},
                                    std::nullopt, "it exited with status 0")),
            "0:passed rest [1+3] alone");
  EXPECT_EQ(reading_text(read_batch(kListing, {1, 2}, {}, std::nullopt, "it exited with status 3")),
            "1:failed(the case stopped its process: it exited with status 3) rest [0+0]");
  // A stop right after a failure is that failure's: a framework that
  // reports a crash as its case's failure, then dies of it.
  EXPECT_EQ(
      reading_text(read_batch(kListing, {0, 5},
                              std::vector{started("a"), ended("a", CaseVerdict::failed, "SEGV")},
                              std::nullopt, "it was killed by signal 11 (SIGSEGV)")),
      "0:failed(SEGV) rest [1+4]");
  // A case the reporter names as running is told, whatever else the stream lacks.
  EXPECT_EQ(reading_text(read_batch(kListing, {0, 5}, std::vector{started("a")}, "a",
                                    "it ran past its time limit")),
            "0:failed(the case stopped its process: it ran past its time limit) rest [1+4]");
}

// A case the reporter passed over fails as not reported; an end of a case
// outside the batch (a filter that matched more) is no result.
TEST(BatchReading, MatchesEventsToCasesInOrder) {
  const std::vector<CaseEvent> events = {ended("x"), ended("b"), ended("e")};
  EXPECT_EQ(reading_text(read_batch(kListing, {0, 5}, events, std::nullopt, "")),
            "0:failed(the program did not report this case) 1:passed "
            "3:failed(the program did not report this case) 4:passed rest [0+0]");
  // The same name twice (doctest allows it) settles the cases in turn.
  const auto twice = listing({"same", "same"});
  EXPECT_EQ(reading_text(read_batch(twice, {0, 2},
                                    std::vector{ended("same", CaseVerdict::failed), ended("same")},
                                    std::nullopt, "")),
            "0:failed 1:passed rest [0+0]");
}

}  // namespace
