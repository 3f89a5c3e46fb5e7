// Tests of one parameter type, each reading its parameter again after a
// pause in which the tests beside it have made their fixtures: GoogleTest
// keeps the current parameter in one static that making a fixture sets.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

class Parameter : public testing::TestWithParam<int> {
 protected:
  Parameter() : given_(GetParam()) {}
  const int given_;
};

TEST_P(Parameter, IsItsOwnAfterOthersStarted) {
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  EXPECT_EQ(GetParam(), given_);
}

INSTANTIATE_TEST_SUITE_P(Each, Parameter, testing::Range(0, 8));
