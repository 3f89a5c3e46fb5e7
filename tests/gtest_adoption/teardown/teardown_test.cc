// Tear-downs that fail outside every test: a suite's, when the variable
// TEARDOWN_FAILS says "suite", and the environment's, when it says
// "environment". GoogleTest fails such a run although every test passed.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace {

bool fails(const char* what) {
  const char* told = std::getenv("TEARDOWN_FAILS");
  return told != nullptr && std::string(told) == what;
}

class FailingEnvironment : public testing::Environment {
 public:
  void TearDown() override {
    if (fails("environment")) ADD_FAILURE() << "the environment's tear-down went wrong";
  }
};

const testing::Environment* const environment =
    testing::AddGlobalTestEnvironment(new FailingEnvironment);

class Torn : public testing::Test {
 protected:
  static void TearDownTestSuite() {
    if (fails("suite")) ADD_FAILURE() << "the suite's tear-down went wrong";
  }
};

TEST_F(Torn, Passes) {}

// A suite after it: a worker that runs both tears Torn down as it starts
// this one, inside this test's case.
class Later : public testing::Test {};

TEST_F(Later, AlsoPasses) {}

}  // namespace
