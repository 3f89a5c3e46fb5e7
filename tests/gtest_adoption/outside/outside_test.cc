// Failures outside every test, chosen by the variable FAIL_OUTSIDE: in main
// before RUN_ALL_TESTS() ("main"), in a static constructor ("static"), in a
// suite's or an environment's set-up or tear-down ("suite_setup",
// "suite_teardown", "environment_setup", "environment_setup_fatal",
// "environment_teardown").
// GoogleTest fails such a run although no test failed. The main says what
// GoogleTest's books hold after the run.
#include <gtest/gtest.h>

#include <cstdlib>
#include <iostream>
#include <string>

namespace {

bool fails(const char* where) {
  const char* told = std::getenv("FAIL_OUTSIDE");
  return told != nullptr && std::string(told) == where;
}

struct FailsAsItIsMade {
  FailsAsItIsMade() {
    if (fails("static")) ADD_FAILURE() << "a static constructor went wrong";
  }
} fails_as_it_is_made;

class Environment : public testing::Environment {
 public:
  void SetUp() override {
    if (fails("environment_setup")) ADD_FAILURE() << "the environment's set-up went wrong";
    if (fails("environment_setup_fatal")) FAIL() << "the environment's set-up ended";
  }
  void TearDown() override {
    if (fails("environment_teardown")) ADD_FAILURE() << "the environment's tear-down went wrong";
  }
};

const testing::Environment* const environment = testing::AddGlobalTestEnvironment(new Environment);

class Outside : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    if (fails("suite_setup")) ADD_FAILURE() << "the suite's set-up went wrong";
  }
  static void TearDownTestSuite() {
    if (fails("suite_teardown")) ADD_FAILURE() << "the suite's tear-down went wrong";
  }
};

TEST_F(Outside, Passes) {}
TEST_F(Outside, AlsoPasses) {}

TEST(Beside, Passes) {}

}  // namespace

int main(int argc, char** argv) {
  testing::InitGoogleTest(&argc, argv);
  if (fails("main")) {
    EXPECT_EQ(1, 2) << "main went wrong";
  }
  const int status = RUN_ALL_TESTS();
  const testing::UnitTest& run = *testing::UnitTest::GetInstance();
  std::cerr << "Failed() " << run.Failed() << ", Passed() " << run.Passed() << ", failed tests "
            << run.failed_test_count() << ", RUN_ALL_TESTS() "
            << (status == 0 ? "passed" : "failed") << "\n";
  // As some mains do: the books decide the exit status.
  return run.Failed() ? 1 : 0;
}
