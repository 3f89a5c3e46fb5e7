#include "bridle/harness/adoption/gtest_steps.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <exception>
#include <iostream>
#include <string>

#include "bridle/harness/adoption/gtest_access.hpp"
#include "bridle/harness/adoption/gtest_stray.hpp"

namespace bridle::adoption {
namespace {

// Read from the threads of a shared process: GoogleTest's own flag is
// written back by every fixture as it ends.
std::atomic<bool> catching{true};

}  // namespace

void catch_step_exceptions(bool caught) { catching = caught; }

bool step_exceptions_caught() { return catching; }

void report_step_exception(const char* where) {
  std::string text;
  try {
    // Rethrows the exception being handled to learn its type, so call this only from within a
    // catch handler: with none active, `throw;` terminates the program.
    throw;
  } catch (const std::exception& error) {
    text = std::string("C++ exception with description \"") + error.what() + "\" thrown in " +
           where + ".";
  } catch (...) {
    text = std::string("Unknown C++ exception thrown in ") + where + ".";
  }
  testing::internal::AssertHelper(testing::TestPartResult::kFatalFailure, nullptr, -1,
                                  text.c_str()) = testing::Message();
}

void say_failed_outside_cases(const std::string& what, const std::string& printed) {
  std::fflush(stdout);
  std::cout.flush();
  std::cerr << printed << "error: " << what << " failed, outside every case\n" << std::flush;
}

void set_up_environments() {
  const OutsideStep outside;
  for (testing::Environment* environment : test_environments()) {
    guarded([&] { environment->SetUp(); }, "the test environment's SetUp()");
  }
}

bool tear_down_environments() {
  const OutsideStep outside;
  // What the program's own result held before stays there, for its books.
  const testing::TestResult& result = testing::UnitTest::GetInstance()->ad_hoc_test_result();
  const int first = result.total_part_count();
  const auto& environments = test_environments();
  for (auto environment = environments.rbegin(); environment != environments.rend();
       ++environment) {
    guarded([&] { (*environment)->TearDown(); }, "the test environment's TearDown()");
  }
  for (int part = first; part < result.total_part_count(); ++part) {
    if (result.GetTestPartResult(part).failed()) return true;
  }
  return false;
}

}  // namespace bridle::adoption
