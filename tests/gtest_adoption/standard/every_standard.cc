// What an adopted suite compiles of the adoption's headers, under each
// standard the tests give: Bridle's own header first, so that the compiler
// judges it as a suite's source and not as a part of a system header, then
// GoogleTest's and gMock's, and the names they turn into Bridle's.
#include "bridle_adoption.h"
// Then, apart, what a suite includes.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

TEST(EveryStandard, Compiles) { EXPECT_EQ(1, 1); }

int main(int argc, char** argv) {
  testing::InitGoogleMock(&argc, argv);
  testing::InitGoogleTest(&argc, argv);
  testing::InitGoogleTest();
  return RUN_ALL_TESTS();
}
