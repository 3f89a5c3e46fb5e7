// The benchmark report: the harness beside the floor of its design and beside
// its peer frameworks, as whole processes on this machine. It prints Markdown
// tables (medians over several runs) that bench/RESULTS.md records.
#include <stdlib.h>
#include <sys/utsname.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "bench/report/adoption_report.hpp"
#include "bench/report/bridle_run_report.hpp"
#include "bench/report/floors.hpp"
#include "bench/report/whole_process.hpp"

namespace {

using bench::file_text;
using bench::median;
using bench::paired_medians;
using bench::run_keeping_output;
using bench::summary_counts;

// An odd count gives the median a true middle value: of 7 sorted runs, the fourth.
constexpr int kRuns = 7;
// A double, so that per-case divisions keep their fraction. It has to agree with the "10000"
// passed as text to the suites whose rows are divided by it.
constexpr double kCases = 10'000;
constexpr double kMiB = 1024.0 * 1024.0;
// 1,073,741,824 bytes. The same number stands in the `head` command below and as the default of
// the reading program, so the three must change together.
constexpr double kReadBytes = 1024.0 * kMiB;

// Calls `measure` kRuns times in a row. Where two figures are compared closely, the report
// alternates the two sides instead, so that drift doesn't favour one.
template <class Measure>
double median_of(Measure measure) {
  std::vector<double> values;
  for (int run = 0; run < kRuns; ++run) values.push_back(measure());
  return median(values);
}

std::string cpu_model() {
  std::ifstream info("/proc/cpuinfo");
  // Each logical processor has its own block in this file, and the first match is enough. A file
  // that can't be opened ends the loop at once and gives the fallback.
  for (std::string line; std::getline(info, line);) {
    // The offset of 2 steps over the colon and the space after it.
    if (line.starts_with("model name")) return line.substr(line.find(':') + 2);
  }
  return "unknown processor";
}

void print_machine() {
  utsname system{};
  ::uname(&system);
  std::printf("Machine: %s, %ld logical processors, %s %s; %d runs per figure, medians.\n\n",
              cpu_model().c_str(), ::sysconf(_SC_NPROCESSORS_ONLN), system.sysname, system.release,
              kRuns);
}

// The registered suite's first case appends how long it waited for its start
// to the file BENCH_REPORT_FIRST names; the median of the runs, in seconds.
double main_to_first_registered_case() {
  // A writable array, because mkstemp replaces the X's in place. The descriptor can be closed at
  // once, since the child opens the file by its name.
  char path[] = "/tmp/bench-first-XXXXXX";
  const int fd = ::mkstemp(path);
  if (fd < 0) return 0;
  ::close(fd);
  (void)bench::median_run(
      {{REGISTERED_SUITE, "--exact", "case_000000_first"}, {{"BENCH_REPORT_FIRST", path}}}, kRuns);
  // The timing that median_run returns is dropped; the figures come from the file, which gains a
  // line per run because the case appends. A line of 2500 becomes 0.0025 s.
  std::vector<double> seconds;
  std::ifstream lines(path);
  for (double micros = 0; lines >> micros;) seconds.push_back(micros / 1e6);
  ::unlink(path);
  // The check is needed because `median` indexes into its values and must not get an empty list.
  return seconds.empty() ? 0 : median(seconds);
}

// Prints one table row, with `per` as the number of cases the wall time is divided by: 0.5 s over
// 10,000 cases is 50.0 µs. A non-zero status only adds a mark after the last column, and the
// figures are printed all the same.
void row(const char* what, const bench::ProcessRun& run, double per) {
  std::printf("| %s | %.3f s | %.1f µs | %.1f MiB |%s\n", what, run.seconds,
              run.seconds / per * 1e6, run.peak_mib, run.status == 0 ? "" : " (failed)");
}

// The numbers are text because they go straight into the arguments and the environment. Callers
// copy the result and append variables, so that two compared programs differ in just those.
bench::Program trivial_suite(const char* threads, const char* spin_ms, const char* cases) {
  return {{TRIVIAL_SUITE, "--test-threads", threads},
          {{"BENCH_SPIN_MS", spin_ms}, {"BENCH_CASES", cases}}};
}

// A worker killed from outside (as the out-of-memory killer would) among
// 1,000 cases of 10 ms on 2 threads: only the cases that were running may
// fail; the cases handed over and not started run in the next worker.
void report_outside_kill() {
  // A fresh directory for this report, handed to the suite by name. If it can't be made, the whole
  // section is left out.
  char folder[] = "/tmp/bench-once-XXXXXX";
  if (::mkdtemp(folder) == nullptr) return;
  bench::Program undisturbed = trivial_suite("2", "10", "1000");
  bench::Program killed = undisturbed;
  killed.environment.emplace_back("BENCH_MISBEHAVE", "outside_kill");
  killed.environment.emplace_back("BENCH_ONCE_DIR", folder);
  auto [with_kill, without] = paired_medians(kRuns, killed, undisturbed);
  std::printf("\n## A worker killed from outside: 1,000 cases of 10 ms, 2 workers\n\n");
  std::printf("| run | wall | ratio |\n| --- | --- | --- |\n");
  std::printf("| undisturbed | %.3f s | 1.00× |\n", without);
  std::printf("| its worker killed once, from outside | %.3f s | %.2f× (target ≤ 1.20×) |\n",
              with_kill, with_kill / without);

  if (auto kept = run_keeping_output(killed)) {
    auto [passed, failed] = summary_counts(kept->output);
    // The expected total is one above the 1,000 cases asked for, and with 2 threads at most two
    // can have been running: 999 passed and 2 failed is accepted. A report without a summary gives
    // -1 and -1, which sum to -2 and so fail the check.
    bool told = passed + failed == 1001 && failed >= 1 && failed <= 2;
    std::printf("\nKilled once: status %d, %d passed and %d failed, %s.\n", kept->run.status,
                passed, failed,
                told ? "every case reported once, only the cases that were running failed"
                     : "NOT as expected");
  }
  // Removes the directory with whatever the runs left in it.
  std::filesystem::remove_all(folder);
}

/// One case of a small program selected, as `ctest` runs a discovered case:
/// supervised against the same run in one process.
void report_one_case() {
  constexpr int kPairedRuns = 101;
  std::printf("\n## One case of ten selected, as CTest runs a discovered case (%d paired runs)\n\n",
              kPairedRuns);
  bench::Program supervised{{TRIVIAL_SUITE, "--exact", "case_100005"}, {{"BENCH_CASES", "10"}}};
  bench::Program one_process = supervised;
  one_process.environment.emplace_back("HARNESS_ISOLATE", "0");
  // The least any run with a second process beside the case costs.
  bench::Program forked_once = one_process;
  forked_once.environment.emplace_back("BENCH_FORK_FLOOR", "1");
  const bench::Program programs[] = {one_process, forked_once, supervised};
  const std::vector<bench::ProcessRun> runs = bench::paired_median_runs(kPairedRuns, programs);
  const bench::ProcessRun& alone = runs[0];
  auto row = [&](const char* name, const bench::ProcessRun& run, const char* target) {
    std::printf("| %s | %.2f ms | %.2f ms | %.2f×%s | %.2f× |\n", name, run.seconds * 1e3,
                run.cpu_seconds * 1e3, run.seconds / alone.seconds, target,
                run.cpu_seconds / alone.cpu_seconds);
  };
  std::printf("| run | wall | processor | ratio, wall | ratio, processor |\n");
  std::printf("| --- | --- | --- | --- | --- |\n");
  row("one process (`HARNESS_ISOLATE=0`)", alone, "");
  row("the same, forked once and waited for, supervising nothing", runs[1], "");
  row("supervised", runs[2], " (target ≤ 1.20×)");
}

// A supervised run against one process, a run in which three cases crash
// against one in which none does, and a deadline among 1,000 cases.
void report_supervision() {
  std::printf("\n## Supervised runs: 10,000 trivial cases, 2 workers\n\n");
  bench::Program supervised = trivial_suite("2", "0", "10000");
  bench::Program one_process = supervised;
  one_process.environment.emplace_back("HARNESS_ISOLATE", "0");
  // The pair comes back in argument order, so the first name belongs to the first program.
  // Swapping either side would turn the ratio upside down.
  auto [in_worker, alone] = paired_medians(kRuns, supervised, one_process);
  // Made from the supervised program rather than the one-process one, so this ratio shows the cost
  // of the crashes alone.
  bench::Program crashing = supervised;
  crashing.environment.emplace_back("BENCH_MISBEHAVE", "crash");
  auto [with_crashes, without] = paired_medians(kRuns, crashing, supervised);
  std::printf("| run | wall | ratio |\n| --- | --- | --- |\n");
  std::printf("| one process (`HARNESS_ISOLATE=0`) | %.3f s | 1.00× |\n", alone);
  std::printf("| supervised | %.3f s | %.2f× (target ≤ 1.10×) |\n", in_worker, in_worker / alone);
  std::printf(
      "| supervised, a null write, an abort and a terminate among them | %.3f s | "
      "%.2f× the supervised run without them (target ≤ 1.15×) |\n",
      with_crashes, with_crashes / without);

  // A further run, because the paired runs keep nothing but their times. If its output can't be
  // kept, the rest of the supervision report, including the outside kill, is skipped.
  auto crashed_kept = run_keeping_output(crashing);
  if (!crashed_kept) return;
  const bench::ProcessRun crashed = crashed_kept->run;
  std::string report = std::move(crashed_kept->output);
  // The crashing cases come on top of the 10,000, hence 10000 passed and 3 failed. These searches
  // depend on the harness's exact wording, so a change to its messages has to be made here too.
  bool all_told = report.find("10000 passed; 3 failed;") != std::string::npos &&
                  report.find("killed by signal 11 (SIGSEGV)") != std::string::npos &&
                  report.find("killed by signal 6 (SIGABRT)") != std::string::npos &&
                  report.find("the case called std::terminate()") != std::string::npos;
  std::printf("\nWith the three: status %d, %s.\n", crashed.status,
              all_told ? "10,000 passed and the three failed with their causes"
                       : "NOT every case reported as expected");

  bench::Program looping = trivial_suite("2", "0", "1000");
  looping.environment.emplace_back("BENCH_MISBEHAVE", "loop");
  // The limit is one second per case, which the endless case must hit while the 1,000 trivial ones
  // stay below it.
  looping.environment.emplace_back("HARNESS_CASE_TIMEOUT", "1");
  auto looped_kept = run_keeping_output(looping);
  if (!looped_kept) return;
  const bench::ProcessRun looped = looped_kept->run;
  report = std::move(looped_kept->output);
  bool loop_told =
      report.find("1000 passed; 1 failed;") != std::string::npos &&
      report.find("test case_000000_endless ... FAILED (time limit exceeded)") != std::string::npos;
  // This time comes from a single run, unlike the medians in the tables, and covers the whole
  // process from start to exit.
  std::printf(
      "\nAn endless loop first among 1,000 cases, `HARNESS_CASE_TIMEOUT=1`: the whole "
      "run took %.2f s (the loop is reported within it, target 2.5 s from its start); "
      "status %d, %s.\n",
      looped.seconds, looped.status,
      loop_told ? "the others passed" : "NOT every case reported as expected");
  report_outside_kill();
}

/// One setting's cost: 10,000 trivial cases on 2 workers with a variable set
/// against the same run without it, as a table under its own heading.
struct SettingCost {
  const char* heading;
  const char* variable;
  const char* value;
  const char* without_label;
  const char* with_label;
  // The highest acceptable ratio. It is printed beside the measured one and not enforced:
  // exceeding it changes neither the output's form nor the exit status.
  double target;
};

// Measures both programs in alternation and divides the run with the setting by the one without:
// 0.510 s against 0.500 s prints as 1.02×.
void report_setting_cost(const SettingCost& cost) {
  std::printf("\n## %s\n\n", cost.heading);
  bench::Program plain = trivial_suite("2", "0", "10000");
  bench::Program changed = plain;
  changed.environment.emplace_back(cost.variable, cost.value);
  auto [with_setting, without] = paired_medians(kRuns, changed, plain);
  std::printf("| run | wall | ratio |\n| --- | --- | --- |\n");
  std::printf("| %s | %.3f s | 1.00× |\n", cost.without_label, without);
  std::printf("| %s | %.3f s | %.2f× (target ≤ %.2f×) |\n", cost.with_label, with_setting,
              with_setting / without, cost.target);
}

// The same run with 100 of its cases in ten groups: the cases outside the
// groups must not pay for them.
void report_groups() {
  report_setting_cost({"Groups: 10,000 trivial cases, 2 workers, 100 of them in ten groups",
                       "BENCH_GROUPED", "100", "no groups", "100 cases in groups", 1.05});
}

// The same run with retries allowed and no case failing: a run that never
// retries must not pay for being able to.
void report_retries() {
  report_setting_cost({"Retries: 10,000 trivial cases, 2 workers, none failing", "HARNESS_RETRIES",
                       "2", "no retries", "`HARNESS_RETRIES=2`", 1.02});
}

/// 10,000 trivial cases as whole processes beside GoogleTest and doctest,
/// the start to the first case, and the floor of a thread per case.
void report_trivial_cases() {
  std::printf("## 10,000 trivial cases, whole process, output to /dev/null\n\n");
  std::printf("| program | wall | per case | peak memory |\n| --- | --- | --- | --- |\n");
  auto serial = bench::median_run(trivial_suite("1", "0", "10000"), kRuns);
  auto two = bench::median_run(trivial_suite("2", "0", "10000"), kRuns);
  row("harness, 1 worker", serial, kCases);
  row("harness, 2 workers", two, kCases);
  auto registered = bench::median_run({{REGISTERED_SUITE, "--test-threads", "1"}, {}}, kRuns);
  row("harness, 1 worker, cases registered in code", registered, kCases);
  bench::ProcessRun gtest{}, doctest{};
  gtest = bench::median_run({{GTEST_PEER}, {}}, kRuns);
  row("GoogleTest", gtest, kCases);
  if (std::string(DOCTEST_PEER).empty()) {
    std::printf("| doctest | not built (doctest-dev missing) | | |\n");
  } else {
    doctest = bench::median_run({{DOCTEST_PEER}, {}}, kRuns);
    row("doctest", doctest, kCases);
  }

  std::printf("\nRegistered against the table: %.3f×.\n", registered.seconds / serial.seconds);

  // One case of the 10,000 selected: the whole process is at most the time
  // from start to the first case plus that case and the exit.
  std::printf("\n## Start to the first case, 10,000 cases, one selected\n\n");
  std::printf("| table | whole process |\n| --- | --- |\n");
  auto first_table = bench::median_run(
      {{TRIVIAL_SUITE, "--exact", "case_100000"}, {{"BENCH_CASES", "10000"}}}, kRuns);
  auto first_registered =
      bench::median_run({{REGISTERED_SUITE, "--exact", "case_100000"}, {}}, kRuns);
  std::printf("| constexpr-style table | %.2f ms |\n| registered in code | %.2f ms |\n",
              first_table.seconds * 1e3, first_registered.seconds * 1e3);
  std::printf("\nRegistered, from the start of main to the first case: %.2f ms (target < 5 ms).\n",
              main_to_first_registered_case() * 1e3);

  const double floor_serial = median_of([] { return bench::thread_floor_per_case(10'000, 1); });
  const double floor_two = median_of([] { return bench::thread_floor_per_case(10'000, 2); });
  std::printf("\n## The floor of a thread per case (create, name, queue, join)\n\n");
  std::printf("| threads at once | per case | harness per case | harness / floor |\n");
  std::printf("| --- | --- | --- | --- |\n");
  std::printf("| 1 | %.1f µs | %.1f µs | %.2f× |\n", floor_serial * 1e6,
              serial.seconds / kCases * 1e6, serial.seconds / kCases / floor_serial);
  std::printf("| 2 | %.1f µs | %.1f µs | %.2f× |\n", floor_two * 1e6, two.seconds / kCases * 1e6,
              two.seconds / kCases / floor_two);
  std::printf("\nHarness, 2 workers, against its peers: %.1f× GoogleTest",
              two.seconds / gtest.seconds);
  if (doctest.seconds > 0) std::printf(", %.1f× doctest", two.seconds / doctest.seconds);
  std::printf(" (wall time of the whole process).\n");
}

void report_child_start() {
  std::printf("\n## Starting a trivial child with three pipes\n\n");
  // Rounds of each in turn, so that the machine's drift touches both alike.
  std::vector<double> layers, bares;
  for (int round = 0; round < kRuns; ++round) {
    layers.push_back(bench::spawn_through_process_layer("/bin/true", 400));
    bares.push_back(bench::spawn_bare("/bin/true", 400));
  }
  const double layer = median(layers);
  const double bare = median(bares);
  std::printf("| way | per child | ratio |\n| --- | --- | --- |\n");
  std::printf("| bare posix_spawn | %.1f µs | 1.00× |\n", bare * 1e6);
  std::printf("| process layer | %.1f µs | %.2f× |\n", layer * 1e6, layer / bare);
}

void report_reading_output() {
  std::printf("\n## Reading 1 GiB from a child's standard output\n\n");
  auto through_layer = bench::median_run({{READ_OUTPUT}, {}}, kRuns);
  auto cat = bench::median_run(
      {{"/bin/sh", "-c", "head -c 1073741824 /dev/zero | cat >/dev/null"}, {}}, kRuns);
  std::printf("| way | wall | speed | peak memory | memory / bytes |\n");
  std::printf("| --- | --- | --- | --- | --- |\n");
  std::printf("| head piped into cat >/dev/null | %.2f s | %.0f MiB/s | | |\n", cat.seconds,
              kReadBytes / kMiB / cat.seconds);
  const double floor = bench::capture_into_one_buffer(static_cast<std::size_t>(kReadBytes));
  std::printf("| floor: into one buffer sized ahead | %.2f s | %.0f MiB/s | | |\n", floor,
              kReadBytes / kMiB / floor);
  std::printf("| process layer, then decoded | %.2f s | %.0f MiB/s | %.0f MiB | %.2f |\n",
              through_layer.seconds, kReadBytes / kMiB / through_layer.seconds,
              through_layer.peak_mib, through_layer.peak_mib * kMiB / kReadBytes);
  std::printf("\nSpeed against cat: %.2f×; against the floor of capturing: %.2f×.\n",
              cat.seconds / through_layer.seconds, floor / through_layer.seconds);
}

void report_spinning_cases() {
  std::printf("\n## 100 cases each spinning 20 ms of processor time\n\n");
  auto spin_one = bench::median_run(trivial_suite("1", "20", "100"), kRuns);
  auto spin_two = bench::median_run(trivial_suite("2", "20", "100"), kRuns);
  std::printf("| workers | wall |\n| --- | --- |\n| 1 | %.3f s |\n| 2 | %.3f s |\n",
              spin_one.seconds, spin_two.seconds);
  std::printf("\nSpeed-up with 2 workers: %.2f×.\n", spin_one.seconds / spin_two.seconds);
}

#ifdef SUITED_ADOPTED
void report_adoption() { bench::report_adoption(kRuns); }
#endif
#ifdef ADOPTED_FAIL_FAST
void report_fail_fast() { bench::report_fail_fast(kRuns); }
#endif
void report_bridle_run() { bench::report_bridle_run(kRuns); }

/// A section that `bench_report NAME` prints alone.
struct Section {
  const char* name;
  void (*report)();
};

constexpr Section kSections[] = {
#ifdef SUITED_ADOPTED
    {"adoption", report_adoption},
#endif
#ifdef ADOPTED_FAIL_FAST
    {"fail-fast", report_fail_fast},
#endif
    {"supervision", report_supervision}, {"one-case", report_one_case},
    {"groups", report_groups},           {"retries", report_retries},
    {"bridle-run", report_bridle_run},
};

}  // namespace

// `bench_report NAME` prints the section of that name alone; without one,
// the whole report.
int main(int argc, char** argv) {
  print_machine();
  if (argc > 1) {
    for (const Section& section : kSections) {
      if (std::string(argv[1]) == section.name) {
        section.report();
        return 0;
      }
    }
  }
  report_trivial_cases();
  report_child_start();
  report_reading_output();
  report_supervision();
  report_groups();
  report_retries();
#ifdef SUITED_ADOPTED
  report_adoption();
#endif
#ifdef ADOPTED_FAIL_FAST
  report_fail_fast();
#endif
  report_spinning_cases();
  return 0;
}
