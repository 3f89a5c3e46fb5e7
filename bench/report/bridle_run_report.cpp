// The `bridle run` part of the bench report. Built only where the report has
// the generated programs of each framework. Meant to run on two cores
// (`taskset -c 0,1 bench_report bridle-run`): `bridle run` gets two workers.
#include "bench/report/bridle_run_report.hpp"

#include <sched.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/report/whole_process.hpp"
#include "bridle/harness/drivers/catch2_driver.hpp"
#include "bridle/harness/drivers/doctest_driver.hpp"
#include "bridle/harness/drivers/gtest_driver.hpp"

namespace bench {
namespace {

/// One framework's generated programs and how to start one of them running
/// no case (its start, registration and exit: the least a second process of
/// it costs).
struct Framework {
  const char* name;
  const char* discovery;  // the entry name bench/discovered takes
  const bridle::FrameworkDriver& driver;
  const char* trivial;      // 10,000 cases
  const char* short_cases;  // 1,000
  const char* long_cases;   // 200
  std::vector<std::string> no_case;
};

std::vector<Framework> frameworks() {
  std::vector<Framework> all;
  all.push_back({"GoogleTest 1.12.1",
                 "gtest",
                 bridle::gtest_driver(),
                 FOREIGN_GTEST_10000,
                 FOREIGN_GTEST_1000,
                 FOREIGN_GTEST_200,
                 {"--gtest_filter=-*"}});
#ifdef FOREIGN_DOCTEST_10000
  all.push_back({"doctest 2.4.9",
                 "doctest",
                 bridle::doctest_driver(),
                 FOREIGN_DOCTEST_10000,
                 FOREIGN_DOCTEST_1000,
                 FOREIGN_DOCTEST_200,
                 {"--dt-test-case=no-such-case"}});
#endif
#ifdef FOREIGN_CATCH2_10000
  all.push_back({"Catch2 2.13.10",
                 "catch2",
                 bridle::catch2_v2_driver(),
                 FOREIGN_CATCH2_10000,
                 FOREIGN_CATCH2_1000,
                 FOREIGN_CATCH2_200,
                 {"no-such-case"}});
#endif
  return all;
}

/// The bridle program measured: this build's, or the one BENCH_BRIDLE
/// names (an earlier build, to compare).
std::string bridle_program() {
  const char* chosen = std::getenv("BENCH_BRIDLE");
  return chosen != nullptr && *chosen != '\0' ? chosen : BRIDLE_PROGRAM;
}

Program bridle_run(const char* program, std::vector<std::pair<std::string, std::string>> env) {
  return {{bridle_program(), "run", "--test-threads", "2", program}, std::move(env)};
}

/// A temporary directory, removed at the end of the scope.
struct Scratch {
  std::string path;
  Scratch() {
    char pattern[] = "/tmp/bench-bridle-run-XXXXXX";
    if (::mkdtemp(pattern) != nullptr) path = pattern;
  }
  ~Scratch() {
    if (!path.empty()) std::filesystem::remove_all(path);
  }
};

/// Configures and builds a tree whose CTest tests are the program's cases,
/// as the framework's CMake discovery registers them; empty when it fails.
std::string discovered_tree(const Scratch& scratch, const Framework& framework,
                            const char* program) {
  const std::string build = scratch.path + "/" + framework.discovery +
                            std::to_string(std::filesystem::file_size(program));
  const Program configure{{CMAKE_PATH, "-S", DISCOVERED_TREE_SOURCE, "-B", build, "-G",
                           DISCOVERED_TREE_GENERATOR, "-DCMAKE_BUILD_TYPE=Release",
                           std::string{"-DPROGRAMS="} + framework.discovery + "=" + program},
                          {}};
  if (run_once(configure).status != 0) return {};
  if (run_once({{CMAKE_PATH, "--build", build}, {}}).status != 0) return {};
  return build;
}

/// `ctest -j2` over the tree, once: seconds, or a negative number when the
/// tree could not be made.
double ctest_seconds(const Scratch& scratch, const Framework& framework, const char* program,
                     std::vector<std::pair<std::string, std::string>> env) {
  // BENCH_NO_CTEST leaves it out (a run that compares bridle builds).
  if (const char* skip = std::getenv("BENCH_NO_CTEST"); skip != nullptr && *skip != '\0') return -2;
  const std::string tree = discovered_tree(scratch, framework, program);
  if (tree.empty()) return -1;
  return run_once({{CTEST_PATH, "--test-dir", tree, "-j2"}, std::move(env)}).seconds;
}

std::string ctest_cell(double seconds, double serial) {
  if (seconds < -1) return "not run";
  if (seconds < 0) return "not built";
  char cell[64];
  std::snprintf(cell, sizeof cell, "%.3f s (%.1f×)", seconds, seconds / serial);
  return cell;
}

struct Row {
  const char* cases;
  double target;
};

/// The program's cases as its driver lists them; empty when it cannot.
std::vector<bridle::ListedCase> listed_cases(const Framework& framework, const char* program,
                                             const Scratch& scratch) {
  const std::string report = scratch.path + "/listed.xml";
  const auto command = framework.driver.listing_command(report);
  Program listing{{program}, command.environment};
  listing.argv.insert(listing.argv.end(), command.arguments.begin(), command.arguments.end());
  auto kept = run_keeping_output(listing);
  if (!kept) return {};
  auto cases = framework.driver.parse_listing({kept->output, file_text(report)});
  std::filesystem::remove(report);
  return cases ? std::move(*cases) : std::vector<bridle::ListedCase>{};
}

/// The command of one batch of every case, with the reporter bridle reads.
Program whole_batch(const Framework& framework, const char* program, const Scratch& scratch,
                    std::vector<std::pair<std::string, std::string>> env) {
  const auto cases = listed_cases(framework, program, scratch);
  const auto command =
      framework.driver.batch_command({cases, 0, cases.size()}, scratch.path + "/whole.xml");
  Program whole{{program}, std::move(env)};
  whole.environment.insert(whole.environment.end(), command.environment.begin(),
                           command.environment.end());
  whole.argv.insert(whole.argv.end(), command.arguments.begin(), command.arguments.end());
  return whole;
}

/// One program: its serial run and `bridle run` paired; beside them, in the
/// same rounds, what bridle cannot do without: its fixed part (the program
/// recognised and listed, the run set up and ended, no case selected) and
/// the program's own run of every case with the reporter bridle reads.
void report_row(const Scratch& scratch, const Framework& framework, const char* program,
                const char* spin_us, const Row& row, int runs) {
  const std::vector<std::pair<std::string, std::string>> env = {{"BENCH_SPIN_US", spin_us}};
  Program fixed = bridle_run(program, env);
  fixed.argv.push_back("no-case-is-named-so");
  Program no_case{{program}, env};
  no_case.argv.insert(no_case.argv.end(), framework.no_case.begin(), framework.no_case.end());
  const Program programs[] = {{{program}, env},
                              bridle_run(program, env),
                              fixed,
                              whole_batch(framework, program, scratch, env),
                              no_case};
  const std::vector<ProcessRun> measured = paired_median_runs(runs, programs);
  const double serial = measured[0].seconds;
  const double bridle = measured[1].seconds;
  // Two workers share the reporter's run at best evenly, each batch
  // starting the program once more.
  const double floor = measured[2].seconds + measured[3].seconds / 2 + measured[4].seconds;
  const double ctest = ctest_seconds(scratch, framework, program, env);
  std::printf(
      "| %s | %s | %.1f ms | %.1f ms | **%.2f×** (≤ %.2f×) %s | %.1f ms | %.1f ms | %.1f ms | "
      "%.2f× | %s |\n",
      framework.name, row.cases, serial * 1e3, bridle * 1e3, bridle / serial, row.target,
      bridle / serial <= row.target ? "met" : "missed", measured[4].seconds * 1e3,
      measured[2].seconds * 1e3, measured[3].seconds * 1e3, floor / serial,
      ctest_cell(ctest, serial).c_str());
}

/// A null write among 10,000 cases against the clean run, paired.
void report_crash(const Framework& framework, int runs) {
  const Program clean = bridle_run(framework.trivial, {});
  const Program crashing = bridle_run(framework.trivial, {{"BENCH_CRASH_AT", "105000"}});
  auto [with_crash, without] = paired_medians(runs, crashing, clean);
  auto kept = run_keeping_output(crashing);
  const auto [passed, failed] = kept ? summary_counts(kept->output) : std::pair{-1, -1};
  const int status = kept ? kept->run.status : -1;
  const bool told = status == 101 && passed == 9999 && failed == 1;
  std::printf("| %s | %.3f s | %.3f s | **%.2f×** (≤ 1.20×) %s | %d | %d passed, %d failed%s |\n",
              framework.name, without, with_crash, with_crash / without,
              with_crash / without <= 1.2 ? "met" : "missed", status, passed, failed,
              told ? "" : " (NOT as expected)");
}

int processors_allowed() {
  cpu_set_t set;
  CPU_ZERO(&set);
  if (::sched_getaffinity(0, sizeof set, &set) != 0) return -1;
  return CPU_COUNT(&set);
}

}  // namespace

void report_bridle_run(int runs) {
  std::printf("\n## bridle run: unchanged programs of other frameworks, 2 workers\n\n");
  std::printf(
      "This process may use %d logical processors (the figures are meant for 2: "
      "`taskset -c 0,1`). Each row's commands run in turn, %d rounds, medians; `ctest -j2` "
      "once, over the cases as the framework's CMake discovery registers them. Cases spin "
      "on the processor for their time.\n\n",
      processors_allowed(), runs);
  std::printf(
      "Beside each ratio, what bridle cannot do without, measured in the same rounds: a "
      "start of the program running no case; bridle's fixed part (the program recognised "
      "and listed, the run set up and ended, a filter selecting no case); the program's own "
      "run of every case with the reporter bridle reads (one batch of all). Their floor: the "
      "fixed part, half the reporter's run (two workers) and one start more, against the "
      "serial run.\n\n");
  std::printf(
      "| framework | cases | serial run | bridle run | ratio (target) | start, no case | "
      "bridle, no case selected | reporter's run, 1 process | floor | ctest -j2 |\n");
  std::printf("| --- | --- | --- | --- | --- | --- | --- | --- | --- | --- |\n");
  const Scratch scratch;
  for (const Framework& framework : frameworks()) {
    report_row(scratch, framework, framework.trivial, "0", {"10,000 trivial", 1.5}, runs);
    report_row(scratch, framework, framework.short_cases, "500", {"1,000 × 0.5 ms", 0.7}, runs);
    report_row(scratch, framework, framework.long_cases, "5000", {"200 × 5 ms", 0.6}, runs);
  }
  std::printf(
      "\nA null write in the 5,001st of 10,000 trivial cases, against the clean "
      "`bridle run`:\n\n");
  std::printf("| framework | clean | with the crash | ratio (target) | status | reported |\n");
  std::printf("| --- | --- | --- | --- | --- | --- |\n");
  for (const Framework& framework : frameworks()) report_crash(framework, runs);
}

}  // namespace bench
