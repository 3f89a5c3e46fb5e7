#pragma once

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

/// Calls a step of a test, a suite or an environment as GoogleTest's runner
/// does: what it throws becomes a failure, unless the flag lets it through.
template <class Step>
void guarded(Step step, const char* where) {
  if (!step_exceptions_caught()) {
    step();
    return;
  }
  try {
    step();
  } catch (...) {
    report_step_exception(where);
  }
}

/// Sets up the program's test environments in their order; tears them down
/// in the reverse order. Failures go wherever the thread's failures go.
void set_up_environments();
void tear_down_environments();

}  // namespace bridle::adoption
