#pragma once

#include <gtest/gtest.h>

#include <string>

namespace bridle::adoption {

/// Whether a step's exception becomes a failure (GoogleTest's
/// catch_exceptions flag, as the run started) or passes through.
void catch_step_exceptions(bool catching);
bool step_exceptions_caught();

/// Reports the exception being handled as GoogleTest's runner does: a
/// fatal failure in an unknown place, "C++ exception with description …
/// thrown in WHERE." or "Unknown C++ exception thrown in WHERE.".
void report_step_exception(const char* where);

/// Calls a step whose exceptions GoogleTest's own code handles as the flag
/// says (a test, run by GoogleTest's runner). Where the flag lets them
/// through, one that escapes ends the process at the throw (std::terminate
/// before any unwinding, the stack whole for a debugger or a core file), as
/// it ends the native program; the supervisor then reports the test's end.
template <class Step>
void call_as_catch_exceptions_says(Step step) {
  if (step_exceptions_caught()) {
    step();
    return;
  }
  [&]() noexcept { step(); }();
}

/// Calls a step of a test, a suite or an environment as GoogleTest's runner
/// does: what it throws becomes a failure, unless the flag lets it through;
/// the exception --gtest_throw_on_failure makes of a failure, already
/// recorded, goes on as it is and ends the test.
template <class Step>
void guarded(Step step, const char* where) {
  if (!step_exceptions_caught()) {
    call_as_catch_exceptions_says(step);
    return;
  }
  try {
    step();
  } catch (const testing::internal::GoogleTestFailureException&) {
    throw;
  } catch (...) {
    report_step_exception(where);
  }
}

/// Sets up the program's test environments in their order; tears them down
/// in the reverse order, saying whether that failed. Failures go wherever
/// the thread's failures go.
void set_up_environments();
bool tear_down_environments();

/// Says on standard error that `what` (a suite's or an environment's
/// tear-down) failed, outside every case, after what it printed where that
/// was not seen: the run then fails, as GoogleTest's fails for a failed
/// test suite.
void say_failed_outside_cases(const std::string& what, const std::string& printed = {});

}  // namespace bridle::adoption
