#include "bridle/harness/execution/run_state.hpp"

namespace bridle {

void account(RunState& state, CompletedCase completed, bool keep_successes) {
  CaseOutput entry{*completed.descriptor, std::move(completed.captured)};
  if (completed.flaky) {
    ++state.flaky;
    // A flaky case counted as failed shows its failure among the failures.
    if (!completed.result.is_failure()) {
      state.flaky_cases.push_back({*completed.descriptor, std::move(completed.failed_tries)});
    }
  }
  switch (completed.result.kind) {
    case ResultKind::ok:
      ++state.passed;
      // Only --show-output ever lists successes; a long run keeps none else.
      if (keep_successes) state.successes.push_back(std::move(entry));
      break;
    case ResultKind::failed:
      ++state.failed;
      state.failures.push_back(std::move(entry));
      break;
    case ResultKind::failed_with_message:
      ++state.failed;
      entry.output += "note: " + completed.result.message;
      state.failures.push_back(std::move(entry));
      break;
    case ResultKind::time_limit_exceeded:
      ++state.failed;
      state.time_limit_failures.push_back(std::move(entry));
      break;
    case ResultKind::measured:
      ++state.measured;
      if (keep_successes) state.successes.push_back(std::move(entry));
      break;
    case ResultKind::ignored:
      ++state.ignored;
      state.ignored_cases.push_back(std::move(entry));
      break;
  }
}

}  // namespace bridle
