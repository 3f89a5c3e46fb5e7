// Runs that end before their cases do: --fail-fast with workers, an output
// error, an interrupt or a termination request. Cases that were running are
// not reported, and the CLI runs they had started and their temporary
// directories are gone when the program has ended.
#include <gtest/gtest.h>

#include "tests/hostile_cli.hpp"

namespace {

using end_to_end::HostileRun;
using end_to_end::run_program;

void expect_nothing_left(const HostileRun& run) {
  EXPECT_GT(run.recorded_processes(), 0u);
  EXPECT_EQ(run.living_processes(), std::vector<std::string>{});
  EXPECT_EQ(run.leftover_directories(), std::vector<std::string>{});
}

// In the first eight cases, two CLI runs hang and four fail, after the two
// have started.
TEST(EarlyEnd, FailFastWithEightWorkers) {
  HostileRun run;
  auto environment = run.environment("fail-list");
  environment.emplace_back("HARNESS_DEV_BUILD", "1");
  auto result =
      run_program(end_to_end::check_program_against_script(),
                  {"-Z", "unstable-options", "--fail-fast", "--test-threads", "8"}, environment);
  EXPECT_EQ(result.exit_code, 101) << result.out << result.err;
  EXPECT_NE(result.out.find("... FAILED\n"), std::string::npos) << result.out;
  EXPECT_EQ(result.out.find("handoff_child_does_not_wipe_inbox ..."), std::string::npos)
      << result.out;
  expect_nothing_left(run);
}

// Only the cases that run the CLI: the first result comes once two CLI runs hang.
TEST(EarlyEnd, OutputClosedByItsReader) {
  HostileRun run;
  auto result = run_program(
      "/bin/bash",
      {"-c", "\"$0\" --test-threads 8 handoff_ | head -c1 >/dev/null; exit ${PIPESTATUS[0]}",
       end_to_end::check_program_against_script()},
      run.environment("fail-list"));
  EXPECT_EQ(result.exit_code, 101);
  EXPECT_EQ(result.err, "error: io error when listing tests: os error 32 (system): Broken pipe\n");
  expect_nothing_left(run);
}

// The shell reports a program that a signal ended as 128 plus the signal.
TEST(EarlyEnd, InterruptAndTerminationRequests) {
  const std::pair<std::string, std::string> signals[] = {{"INT", "130"}, {"TERM", "143"}};
  for (const auto& [signal, status] : signals) {
    SCOPED_TRACE(signal);
    HostileRun run;
    // Job control gives the program a signal disposition of its own: a shell
    // without it starts background programs with interrupts ignored.
    auto result = run_program(
        "/bin/bash",
        {"-c",
         "set -m\n"
         "\"$0\" --test-threads 8 >/dev/null &\n"
         "tries=0\n"
         "while [ \"$(ls \"$HOSTILE_DIR\" | grep -c '^hang-')\" -lt 4 ] && [ $tries -lt 400 ]; do\n"
         "  sleep 0.05; tries=$((tries + 1))\n"
         "done\n"
         "kill -" +
             signal +
             " $!\n"
             "wait $!\n"
             "echo \"status $?\"\n",
         end_to_end::check_program_against_script()},
        run.environment("hang"));
    EXPECT_EQ(result.out, "status " + status + "\n") << result.err;
    EXPECT_GE(run.recorded_processes(), 4u);
    expect_nothing_left(run);
  }
}

}  // namespace
