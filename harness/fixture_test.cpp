// A case with a fixture, run by the case runner as a registered case is.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "bridle/harness/check.hpp"
#include "bridle/harness/execution/capture.hpp"
#include "bridle/harness/execution/case_runner.hpp"
#include "bridle/harness/registry.hpp"

namespace {

// Log shared by the fixtures and bodies to prove their order; SetUp empties it before each test.
std::vector<std::string> events;

struct Recorder {
  Recorder() { events.push_back("made"); }
  ~Recorder() { events.push_back("destroyed"); }
  int answer = 42;
};

// The constructor fails, so no object comes to exist and its destructor must not run. If it did,
// its entry would show in events.
struct RefusesToStart {
  RefusesToStart() { bridle::fail("no database here"); }
  ~RefusesToStart() { events.push_back("destroyed a fixture never made"); }
};

}  // namespace

BRIDLE_CASE_WITH(passes_with_its_fixture, Recorder) {
  events.push_back("body sees " + std::to_string(fixture.answer));
}

BRIDLE_CASE_WITH(fails_with_its_fixture, Recorder, .kind = bridle::CaseKind::integration) {
  events.push_back("body");
  // 42 == 41 fails and leaves the body here, so the next entry must never be logged.
  BRIDLE_CHECK(fixture.answer == 41);
  events.push_back("after the failed check");
}

BRIDLE_CASE_WITH(fixture_fails_first, RefusesToStart) { events.push_back("body ran"); }

namespace {

class Fixture : public ::testing::Test {
 protected:
  // Runs once, before the suite's first case, since the tests look for report text in
  // completed.captured.
  static void SetUpTestSuite() { bridle::install_capturing_streams(); }
  void SetUp() override { events.clear(); }
  bridle::Settings settings_;
};

TEST_F(Fixture, IsMadeBeforeTheBodyAndDestroyedAfterIt) {
  auto completed =
      bridle::run_case_body(settings_, passes_with_its_fixture_registration.descriptor);
  EXPECT_EQ(completed.result.kind, bridle::ResultKind::ok);
  EXPECT_EQ(events, (std::vector<std::string>{"made", "body sees 42", "destroyed"}));
  // "BRIDLE_CASE_WITH(" takes 17 characters, so the case name starts at column 18, counted from
  // one.
  EXPECT_EQ(passes_with_its_fixture_registration.descriptor.start_column, 18u);
}

TEST_F(Fixture, IsDestroyedAfterAFailedBody) {
  auto completed = bridle::run_case_body(settings_, fails_with_its_fixture_registration.descriptor);
  EXPECT_EQ(completed.result.kind, bridle::ResultKind::failed);
  // The fixture is destroyed although the body was cut short.
  EXPECT_EQ(events, (std::vector<std::string>{"made", "body", "destroyed"}));
  EXPECT_NE(completed.captured.find("assertion `left == right` failed: fixture.answer == 41\n"
                                    "  left: 42\n right: 41\n"),
            std::string::npos)
      << completed.captured;
  EXPECT_EQ(fails_with_its_fixture_registration.descriptor.kind, bridle::CaseKind::integration);
}

TEST_F(Fixture, AFailureWhileMakingItIsTheCasesFailure) {
  auto completed = bridle::run_case_body(settings_, fixture_fails_first_registration.descriptor);
  EXPECT_EQ(completed.result.kind, bridle::ResultKind::failed);
  // Neither the body nor the destructor ran. front() is evaluated only when the expectation fails,
  // so never on an empty vector.
  EXPECT_TRUE(events.empty()) << events.front();
  EXPECT_NE(completed.captured.find("no database here"), std::string::npos) << completed.captured;
}

}  // namespace
