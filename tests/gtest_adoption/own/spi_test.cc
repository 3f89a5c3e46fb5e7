// GoogleTest's own checks of failures (gtest-spi.h), used by a suite.
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

namespace {

TEST(Spi, FatalFailureIsSeen) { EXPECT_FATAL_FAILURE(ASSERT_EQ(1, 2) << "inside", "inside"); }

TEST(Spi, NonfatalFailureIsSeen) {
  EXPECT_NONFATAL_FAILURE(ADD_FAILURE() << "inside", "inside");
}

TEST(Spi, MissingFailureFailsTheCase) { EXPECT_FATAL_FAILURE(SUCCEED(), ""); }

}  // namespace
