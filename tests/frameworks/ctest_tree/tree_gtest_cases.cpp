#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

TEST(Math, Adds) { EXPECT_EQ(1 + 1, 2); }

TEST(Math, Fails) { EXPECT_EQ(1 + 1, 3); }

TEST(Math, Skips) { GTEST_SKIP() << "not today"; }

// Ends its process: the case fails, and the cases after it still run.
TEST(Math, Aborts) { std::abort(); }

TEST(Math, RunsAfterTheAbort) { EXPECT_EQ(2 * 2, 4); }

// The ENVIRONMENT the discovery gave every case.
TEST(Env, ReadsTheTestsVariable) {
  const char* mode = std::getenv("TREE_MODE");
  ASSERT_NE(mode, nullptr);
  EXPECT_EQ(std::string(mode), "fast");
}

TEST(Env, DISABLED_IsLeftOut) { FAIL(); }
