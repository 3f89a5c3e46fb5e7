// A suite of every kind of test GoogleTest's documents tell apart: passed,
// failed (twice, in texts XML must escape), skipped, disabled, typed and
// parameterised, with properties and printed output; and, where the
// variables ask, one that crashes and one that fails its first try.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <string>
#include <thread>

namespace {

TEST(Documents, Passes) {}

TEST(Documents, FailsTwice) {
  EXPECT_EQ(1, 2) << "a <tag> & \"quotes\" 'too'";
  ADD_FAILURE() << "second\nwith a line ]]> and a control \x01 byte";
}

TEST(Documents, Skips) { GTEST_SKIP() << "not here"; }

TEST(Documents, DISABLED_NeverRuns) { FAIL(); }

TEST(DISABLED_Off, NeverRunsEither) { FAIL(); }

TEST(Documents, RecordsProperties) {
  RecordProperty("owner", "the <team>");
  RecordProperty("count", 3);
}

TEST(Documents, Prints) { std::cout << "printed by the test\n"; }

// Aborts, exits or hangs where DOCUMENTS_CRASH says so: the native program
// would end there.
TEST(Documents, CrashesWhenAsked) {
  const std::string how =
      std::getenv("DOCUMENTS_CRASH") != nullptr ? std::getenv("DOCUMENTS_CRASH") : "";
  if (how == "abort") std::abort();
  if (how == "exit") std::exit(3);
  if (how == "hang") std::this_thread::sleep_for(std::chrono::hours(1));
}

// Fails its first try where DOCUMENTS_FLAKY names a file that is not yet there.
TEST(Documents, FailsItsFirstTryWhenAsked) {
  const char* marker = std::getenv("DOCUMENTS_FLAKY");
  if (marker == nullptr || std::ifstream(marker)) return;
  std::ofstream(marker) << "tried\n";
  FAIL() << "the first try";
}

// Properties of a suite, recorded as it is set up.
class Described : public testing::Test {
 protected:
  static void SetUpTestSuite() { RecordProperty("described_by", "its <set-up>"); }
};
TEST_F(Described, Runs) {}
TEST_F(Described, RunsToo) {}

template <class T>
class Typed : public testing::Test {};
using Types = testing::Types<int, char>;
TYPED_TEST_SUITE(Typed, Types);
TYPED_TEST(Typed, HasASize) { EXPECT_GT(sizeof(TypeParam), 0u); }
TYPED_TEST(Typed, IsNotAChar) { EXPECT_NE(sizeof(TypeParam), 1u); }

// GoogleTest keeps the parameter of the fixture made last, for every
// thread: where tests share a process, only the constructor, which makes
// fixtures one at a time, reads its own.
class Valued : public testing::TestWithParam<std::string> {
 protected:
  Valued() : word_(GetParam()) {}
  const std::string word_;
};
TEST_P(Valued, IsShort) { EXPECT_LT(word_.size(), 4u) << word_; }
INSTANTIATE_TEST_SUITE_P(Words, Valued, testing::Values("a", "four", "x&y"));

}  // namespace
