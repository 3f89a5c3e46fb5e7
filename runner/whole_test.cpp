#include "runner/whole_test.hpp"

namespace bridle::runner {

namespace {

CaseResult failed(std::string what, const platform::ProcessOutput& output) {
  for (const std::string* stream : {&output.standard_output, &output.standard_error}) {
    if (stream->empty()) continue;
    what += "\n" + *stream;
    if (what.back() == '\n') what.pop_back();
  }
  return {0, CaseVerdict::failed, std::move(what)};
}

}  // namespace

CaseResult whole_test_result(const WholeTest& test, const platform::ProcessOutput& output) {
  if (output.timed_out) {
    return failed("it ran past its TIMEOUT of " + std::to_string(test.deadline->count()) + " ms",
                  output);
  }
  if (output.exit_code == -1) return failed("it was ended by a signal", output);
  if (test.skip_return_code == output.exit_code) {
    return {0, CaseVerdict::skipped,
            "it exited with its SKIP_RETURN_CODE " + std::to_string(output.exit_code)};
  }
  const std::string status = "it exited with status " + std::to_string(output.exit_code);
  if (test.will_fail) {
    if (output.exit_code != 0) return {0, CaseVerdict::passed, {}};
    return failed(status + ", and WILL_FAIL expects a failure", output);
  }
  if (output.exit_code == 0) return {0, CaseVerdict::passed, {}};
  return failed(status, output);
}

CaseResult run_whole_test(const WholeTest& test) {
  const std::vector<std::string> arguments(test.command.begin() + 1, test.command.end());
  const auto output =
      platform::run_process({.program = test.command.front(),
                             .arguments = arguments,
                             .environment = test.environment,
                             .time_limit = test.deadline,
                             .working_directory = test.working_directory.value_or("")});
  if (!output) {
    return {0, CaseVerdict::failed, "it could not be started: " + output.error().message()};
  }
  return whole_test_result(test, *output);
}

}  // namespace bridle::runner
