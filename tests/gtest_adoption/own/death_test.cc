// Death tests of each kind: the statement runs in a fresh process.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>

namespace {

void DieLoudly() {
  std::fputs("dying now\n", stderr);
  std::abort();
}

void ExitQuietly(int code) { std::exit(code); }

// A debug death test dies only where assertions are on; elsewhere the
// statement runs as it is, and must then live.
void DieInDebugBuilds() {
#ifndef NDEBUG
  DieLoudly();
#endif
}

TEST(DeathTest, ExpectDeath) { EXPECT_DEATH(DieLoudly(), "dying now"); }
TEST(DeathTest, AssertDeath) { ASSERT_DEATH(DieLoudly(), "dying"); }
TEST(DeathTest, ExpectExit) { EXPECT_EXIT(ExitQuietly(3), testing::ExitedWithCode(3), ""); }
TEST(DeathTest, ExpectDebugDeath) { EXPECT_DEBUG_DEATH(DieInDebugBuilds(), "dying now"); }
TEST(DeathTest, StatementThatLives) { EXPECT_DEATH(std::fputs("alive\n", stderr), ""); }
TEST(DeathTest, WrongMessage) { EXPECT_DEATH(DieLoudly(), "another text"); }

}  // namespace
