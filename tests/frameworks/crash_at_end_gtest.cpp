// A GoogleTest program whose cases pass and whose process then crashes,
// after its last case, as it cleans up.
#include <gtest/gtest.h>
#include <signal.h>

#include <cstdio>

class CrashesAtTheEnd : public ::testing::Test {
 protected:
  static void TearDownTestSuite() {
    std::printf("cleaning up\n");
    std::fflush(stdout);
    ::raise(SIGSEGV);
  }
};

TEST_F(CrashesAtTheEnd, First) { EXPECT_TRUE(true); }
TEST_F(CrashesAtTheEnd, Second) { EXPECT_TRUE(true); }
