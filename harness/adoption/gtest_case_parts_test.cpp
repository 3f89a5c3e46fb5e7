#include "bridle/harness/adoption/gtest_case_parts.hpp"

#include <gtest/gtest.h>

namespace bridle::adoption {
namespace {

using Kind = RecordedPart::Kind;

const RecordedPart kRecorded{Kind::failure, "t.cc", 4, "Expected equality"};
const RecordedPart kSkip{Kind::skip, "t.cc", 5, "not here"};

TEST(GoogleTestCaseParts, AreGoogleTestsOrSayWhatBridleSaw) {
  struct Row {
    const char* what;
    std::optional<RecordedTest> record;
    CaseResult result;
    std::string captured;
    std::vector<RecordedPart> parts;
  };
  const Row rows[] = {
      {"a pass", RecordedTest{}, {ResultKind::ok, {}}, "", {}},
      {"GoogleTest's failure",
       RecordedTest{0, 0, {kRecorded}},
       {ResultKind::failed_with_message, "GoogleTest recorded 1 failure"},
       "",
       {kRecorded}},
      {"a skip", RecordedTest{0, 0, {kSkip}}, {ResultKind::ignored, "not here"}, "", {kSkip}},
      {"a crash",
       std::nullopt,
       {ResultKind::failed_with_message, "the process was killed by signal 11 (SIGSEGV)"},
       "printed\n",
       {{Kind::failure, "t.cc", 9, "the process was killed by signal 11 (SIGSEGV)"}}},
      {"a hang",
       std::nullopt,
       {ResultKind::time_limit_exceeded, {}},
       "so far\nthe case ran past its deadline of 1s (HARNESS_CASE_TIMEOUT) and was killed\n",
       {{Kind::failure, "t.cc", 9,
         "the case ran past its deadline of 1s (HARNESS_CASE_TIMEOUT) and was killed"}}},
      {"a hang that said nothing",
       std::nullopt,
       {ResultKind::time_limit_exceeded, {}},
       "",
       {{Kind::failure, "t.cc", 9, "the test ran past its time limit"}}},
      {"a skip Bridle failed",
       RecordedTest{0, 0, {kSkip}},
       {ResultKind::failed_with_message, "a failure from a thread the test started"},
       "",
       {kSkip, {Kind::failure, "t.cc", 9, "a failure from a thread the test started"}}},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(document_parts(row.record, row.result, row.captured, "t.cc", 9), row.parts)
        << row.what;
  }
}

TEST(GoogleTestCaseParts, AFailedTryGivesItsFirstFailureAsItsMessage) {
  RecordedTest record{0,
                      0,
                      {{Kind::failure, "t.cc", 4, "first\nStack trace:\nframe"},
                       {Kind::failure, std::nullopt, -1, "second"}}};
  FailedTry failed{
      {ResultKind::failed_with_message, "GoogleTest recorded 2 failures", encode_record(record)},
      "output"};
  const DocumentRetry retry = document_retry(failed, true, "t.cc", 9);
  EXPECT_TRUE(retry.flaky);
  EXPECT_EQ(retry.message, "t.cc:4\nfirst");
  EXPECT_EQ(retry.text, "t.cc:4\nfirst\nStack trace:\nframe\nunknown file\nsecond\n");
  EXPECT_EQ(retry.output, "output");
  FailedTry crashed{{ResultKind::failed_with_message, "the case ended the process"}, ""};
  EXPECT_EQ(document_retry(crashed, false, "t.cc", 9).message,
            "t.cc:9\nthe case ended the process");
}

}  // namespace
}  // namespace bridle::adoption
