// The adoption's part of the bench report: a GoogleTest suite run by its
// own binary and adopted. Built only where the report has both programs.
#include "bench/report/adoption_report.hpp"

#include <cstdio>
#include <string>

#include "bench/report/whole_process.hpp"

#ifdef SUITED_ADOPTED
namespace bench {
namespace {

/// The native binary with the same null write: how much it told before it
/// died.
void native_crash() {
  auto kept = run_keeping_output({{SUITED_GTEST}, {{"BENCH_NULL_WRITE", "1"}}});
  if (!kept) return;
  const std::string& text = kept->output;
  std::size_t passed = 0;
  for (auto at = text.find("[       OK ]"); at != std::string::npos;
       at = text.find("[       OK ]", at + 1)) {
    ++passed;
  }
  std::printf(
      "GoogleTest with the same null write: status %d, %zu tests told passed before it "
      "died, no summary and no report.\n",
      kept->run.status, passed);
}

}  // namespace

// A GoogleTest suite adopted: 10,000 trivial tests in 100 test suites,
// in two worker processes against the native binary's serial run; then
// with a null write among them, which the native binary dies of.
void report_adoption(int runs) {
  std::printf("\n## A GoogleTest suite adopted: 10,000 trivial tests in 100 suites\n\n");
  const Program native{{SUITED_GTEST}, {}};
  const Program adopted{{SUITED_ADOPTED},
                        {{"HARNESS_WORKER_PROCESSES", "2"}, {"HARNESS_TEST_THREADS", "2"}}};
  auto [adopted_wall, native_wall] = paired_medians(runs, adopted, native);
  Program crashing = adopted;
  crashing.environment.emplace_back("BENCH_NULL_WRITE", "1");
  auto [crashing_wall, clean_wall] = paired_medians(runs, crashing, adopted);
  std::printf("| run | wall | ratio |\n| --- | --- | --- |\n");
  std::printf("| GoogleTest, serial | %.3f s | 1.00× |\n", native_wall);
  std::printf("| adopted, 2 worker processes | %.3f s | %.2f× (target ≤ 1.00×) |\n", adopted_wall,
              adopted_wall / native_wall);
  std::printf(
      "| adopted, one null write among them | %.3f s | %.2f× the clean run (target ≤ 1.20×) |\n",
      crashing_wall, crashing_wall / clean_wall);

  if (auto kept = run_keeping_output(crashing)) {
    auto [passed, failed] = googletest_summary_counts(kept->output);
    bool told = kept->run.status == 1 && passed == 9999 && failed == 1;
    std::printf("\nWith the null write: status %d, %d passed and %d failed, %s.\n",
                kept->run.status, passed, failed,
                told ? "every other case reported" : "NOT as expected");
    native_crash();
  }
#ifdef ADOPTED_SAMPLES
  // Beside them, GoogleTest's own run forked once and waited for: the least
  // a second process costs the samples, and with the directories a pool's
  // worker has of its own.
  const Program forked{{FORKED_SAMPLES}, {}};
  Program forked_with_directories = forked;
  forked_with_directories.environment.emplace_back("BENCH_FORK_DIRECTORIES", "1");
  const Program programs[] = {
      {{NATIVE_SAMPLES}, {}}, forked, forked_with_directories, {{ADOPTED_SAMPLES}, {}}};
  // A run of the samples takes milliseconds: many rounds cost little and
  // steady the medians on a noisy host.
  constexpr int kSampleRounds = 101;
  const std::vector<ProcessRun> samples = paired_median_runs(kSampleRounds, programs);
  auto row = [&](const char* name, const ProcessRun& run, const char* target) {
    std::printf("| %s | %.2f ms | %.2f×%s |\n", name, run.seconds * 1e3,
                run.seconds / samples[0].seconds, target);
  };
  std::printf("\n| GoogleTest's samples 1-8 (48 tests) | wall | ratio |\n| --- | --- | --- |\n");
  row("GoogleTest", samples[0], "");
  row("GoogleTest, forked once and waited for", samples[1], "");
  row("the same, with a working directory and a temporary folder of its own", samples[2], "");
  row("adopted, one worker process per core", samples[3], " (target ≤ 1.50×)");
#endif
}

#ifdef ADOPTED_FAIL_FAST
// A failing test 20 ms in beside tests that would sleep for seconds: with
// two workers the second one runs a sleeping test when the failure comes.
void report_fail_fast(int runs) {
  auto fail_fast = [](const char* workers) {
    return Program{{ADOPTED_FAIL_FAST, "--gtest_fail_fast"},
                   {{"HARNESS_WORKER_PROCESSES", workers}, {"FAIL_FAST_DELAY_MS", "20"}}};
  };
  const Program programs[] = {fail_fast("1"), fail_fast("2"), fail_fast("4")};
  const std::vector<ProcessRun> measured = paired_median_runs(runs, programs);
  std::printf("\n## --gtest_fail_fast with workers\n");
  std::printf(
      "\n| --gtest_fail_fast, a test failing 20 ms in beside tests sleeping 4 s | wall | ratio "
      "|\n| --- | --- | --- |\n");
  const char* names[] = {"1 worker", "fail fast with 2 workers", "fail fast with 4 workers"};
  const char* targets[] = {"", " (target ≤ 1.20×)", ""};
  for (std::size_t index = 0; index < measured.size(); ++index) {
    std::printf("| %s | %.1f ms | %.2f×%s |%s\n", names[index], measured[index].seconds * 1e3,
                measured[index].seconds / measured[0].seconds, targets[index],
                run_once(programs[index]).status == 1 ? "" : " (not the failing status)");
  }
}
#endif

}  // namespace bench
#endif
