// A suite whose main asks GoogleTest what the run found, as some suites'
// mains do after RUN_ALL_TESTS().
#include <gtest/gtest.h>

#include <iostream>

namespace {

TEST(Reflection, Passes) {}
TEST(Reflection, Fails) { ADD_FAILURE() << "as meant"; }
TEST(Reflection, Skips) { GTEST_SKIP() << "as meant"; }
TEST(Reflection, DISABLED_NeverRuns) {}

}  // namespace

int main(int argc, char** argv) {
  testing::InitGoogleTest(&argc, argv);
  const int status = RUN_ALL_TESTS();
  const testing::UnitTest& run = *testing::UnitTest::GetInstance();
  std::cerr << "passed " << run.successful_test_count() << ", failed " << run.failed_test_count()
            << ", skipped " << run.skipped_test_count() << ", to run " << run.test_to_run_count()
            << ", Passed() " << run.Passed() << ", Failed() " << run.Failed() << "\n";
  return status;
}
