// Tests for GoogleTest's flags that change what a failure or an exception
// does (--gtest_break_on_failure, --gtest_throw_on_failure,
// --gtest_catch_exceptions=0) and for --gtest_flagfile: one passes, one
// fails an expectation and goes on, one throws. Each says on standard
// output how far it got, and where FAILURE_FLAGS_PROCESSES names a file,
// adds a line there with its name and its process's id as it starts: a run
// then shows where a failure stopped a test and which ended its process.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <stdexcept>

namespace {

void note_process() {
  const char* file = std::getenv("FAILURE_FLAGS_PROCESSES");
  if (file == nullptr) return;
  std::ofstream(file, std::ios::app)
      << testing::UnitTest::GetInstance()->current_test_info()->name() << " " << getpid() << "\n";
}

TEST(FailureFlags, Passes) {
  note_process();
  std::puts("Passes: done");
}

TEST(FailureFlags, FailsAndGoesOn) {
  note_process();
  EXPECT_EQ(1, 2) << "the failure";
  std::puts("FailsAndGoesOn: after the failure");
}

TEST(FailureFlags, Throws) {
  note_process();
  std::fflush(stdout);
  throw std::runtime_error("thrown by the test");
}

TEST(FailureFlagsAfter, AlsoPasses) {
  note_process();
  std::puts("AlsoPasses: done");
}

}  // namespace
