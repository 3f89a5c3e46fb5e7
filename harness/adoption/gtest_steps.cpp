#include "bridle/harness/adoption/gtest_steps.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <exception>
#include <iostream>
#include <string>

#include "bridle/harness/adoption/gtest_access.hpp"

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
  for (testing::Environment* environment : test_environments()) {
    guarded([&] { environment->SetUp(); }, "the test environment's SetUp()");
  }
}

bool tear_down_environments() {
  clear_program_result();
  const auto& environments = test_environments();
  for (auto environment = environments.rbegin(); environment != environments.rend();
       ++environment) {
    guarded([&] { (*environment)->TearDown(); }, "the test environment's TearDown()");
  }
  return testing::UnitTest::GetInstance()->ad_hoc_test_result().Failed();
}

}  // namespace bridle::adoption
