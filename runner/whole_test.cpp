#include "runner/whole_test.hpp"

#include <filesystem>

#include "bridle/platform/streamed_child.hpp"
#include "bridle/platform/temp_dir.hpp"

namespace bridle::runner {

namespace {

using Clock = std::chrono::steady_clock;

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

CaseResult supervised_whole_test_result(const WholeTest& test, const platform::ProcessEnd& end,
                                        bool past_deadline, const BatchLimits& limits) {
  if (past_deadline || end.signal != 0 || !end.exit_status)
    return {0, CaseVerdict::failed, ending_text(end, past_deadline, limits)};
  platform::ProcessOutput output;
  output.exit_code = *end.exit_status;
  return whole_test_result(test, output);
}

void run_whole_test_process(const WholeTest& test, const BatchLimits& limits, BatchSink& sink,
                            LiveChildren& live) {
  const auto started = Clock::now();
  auto settle = [&](const CaseResult& result, std::string captured, bool past_deadline) {
    const auto time = std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now() - started);
    sink.settled(result, std::move(captured), Duration::from_chrono(time), past_deadline);
  };
  auto directory = platform::TempDir::create();
  if (!directory) {
    return settle({0, CaseVerdict::failed,
                   "no directory could be made for it: " + directory.error().message()},
                  {}, false);
  }
  const auto work = directory->path() / "work";
  const auto tmp = directory->path() / "tmp";
  std::error_code ignored;
  std::filesystem::create_directory(work, ignored);
  std::filesystem::create_directory(tmp, ignored);
  // The run is sharded and reported here: the test is one case, whole,
  // with what CTest gives it on top.
  auto environment = neutral_runner_variables();
  environment.insert(environment.end(), {{"GTEST_TOTAL_SHARDS", "1"}, {"GTEST_SHARD_INDEX", "0"}});
  environment.emplace_back("TEST_TMPDIR", platform::path_argument(tmp));
  environment.insert(environment.end(), test.environment.begin(), test.environment.end());
  auto child = platform::StreamedChild::start(
      {.program = test.command.front(),
       .arguments = {test.command.begin() + 1, test.command.end()},
       .environment = std::move(environment),
       .time_limit = std::nullopt},
      test.working_directory ? std::filesystem::path(*test.working_directory) : work, true);
  if (!child) {
    return settle({0, CaseVerdict::failed, "it could not be started: " + child.error().message()},
                  {}, false);
  }
  // A run that is closing starts nothing more and tells nothing of it.
  if (!live.add(&*child)) {
    child->finish();
    return;
  }
  sink.started(0);
  std::optional<Clock::time_point> deadline;
  if (limits.case_timeout)
    deadline = started + std::chrono::duration_cast<Clock::duration>(*limits.case_timeout);
  std::string captured;
  bool past_deadline = false;
  while (true) {
    auto chunk = child->read(deadline);
    if (!chunk) break;
    captured += chunk->standard_output;
    captured += chunk->standard_error;
    if (chunk->ended) break;
    if (deadline && Clock::now() >= *deadline) {
      past_deadline = true;
      child->kill_tree();
      deadline.reset();
    }
  }
  live.remove(&*child);
  const platform::ProcessEnd end = child->finish();
  settle(supervised_whole_test_result(test, end, past_deadline, limits), std::move(captured),
         past_deadline);
}

}  // namespace bridle::runner
