// A harness program with BENCH_CASES cases (10,000 when unset), for the
// whole-process measurements of the benchmark report. Each case returns at
// once, or spins for BENCH_SPIN_MS milliseconds of processor time when that is
// set, so that workers have real work to share. BENCH_MISBEHAVE=crash adds a
// null write, an abort and a terminate among them; BENCH_MISBEHAVE=loop adds
// a case that never returns, first; BENCH_MISBEHAVE=outside_kill adds a case
// that kills its worker as a kill from outside would, once per run (it marks
// that in BENCH_ONCE_DIR, under the supervisor's process id). BENCH_GROUPED=N puts every hundredth
// case, N of them, into one of ten groups. BENCH_FORK_FLOOR runs the whole
// program in a child forked once as the run starts, the parent only waiting
// for it: with HARNESS_ISOLATE=0, what a second process costs before any
// supervision.
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "bench/forked_once.hpp"
#include "bridle/harness/entry.hpp"
#include "bridle/harness/outcome.hpp"
#include "bridle/harness/settings/variable_reading.hpp"
#include "bridle/platform/process.hpp"

namespace {

std::chrono::milliseconds spin_time{0};

bridle::Outcome trivial() { return {}; }

volatile int* volatile null_pointer = nullptr;

bridle::Outcome null_write() {
  *null_pointer = 1;
  return {};
}

bridle::Outcome abort_now() { std::abort(); }

bridle::Outcome terminate_now() { std::terminate(); }

bridle::Outcome killed_once() {
  auto folder = bridle::environment_text("BENCH_ONCE_DIR");
  if (!folder) return {};
  const std::string mark = *folder + "/killed-" + std::to_string(::getppid());
  if (std::filesystem::exists(mark)) return {};
  std::ofstream(mark) << "killed\n";
  std::raise(SIGKILL);
  return {};
}

bridle::Outcome endless() {
  for (;;) std::this_thread::sleep_for(std::chrono::milliseconds(10));
}

/// Cases inserted among the trivial ones, at a place in sorted order.
struct Misbehaviour {
  std::string name;
  bridle::RunOperation run;
};

std::vector<Misbehaviour> misbehaviours() {
  auto which = bridle::environment_text("BENCH_MISBEHAVE");
  if (which == "crash") {
    return {{"case_102500_null_write", null_write},
            {"case_105000_abort", abort_now},
            {"case_107500_terminate", terminate_now}};
  }
  if (which == "loop") return {{"case_000000_endless", endless}};
  if (which == "outside_kill") return {{"case_100500_killed_from_outside", killed_once}};
  return {};
}

bridle::Outcome spin() {
  const auto until = std::chrono::steady_clock::now() + spin_time;
  volatile unsigned long long work = 0;
  while (std::chrono::steady_clock::now() < until) work = work + 1;
  return {};
}

}  // namespace

int main(int argc, char** argv) {
  const std::size_t count = bridle::environment_count("BENCH_CASES").value_or(10'000);
  spin_time = std::chrono::milliseconds(bridle::environment_count("BENCH_SPIN_MS").value_or(0));

  std::vector<Misbehaviour> cases;
  cases.reserve(count + 3);
  for (std::size_t i = 0; i < count; ++i) {
    cases.push_back(
        {"case_" + std::to_string(100'000 + i), spin_time.count() > 0 ? spin : trivial});
  }
  for (auto& misbehaviour : misbehaviours()) cases.push_back(std::move(misbehaviour));
  std::ranges::sort(cases, {}, &Misbehaviour::name);
  const std::size_t grouped = bridle::environment_count("BENCH_GROUPED").value_or(0);
  constexpr std::string_view kGroups[] = {"g0", "g1", "g2", "g3", "g4",
                                          "g5", "g6", "g7", "g8", "g9"};
  std::vector<bridle::CaseDescriptor> table(cases.size());
  for (std::size_t i = 0; i < cases.size(); ++i) {
    table[i].name = cases[i].name;
    table[i].kind = bridle::CaseKind::unit;
    table[i].run = cases[i].run;
    if (i % 100 == 0 && i / 100 < grouped) table[i].group = kGroups[i / 100 % 10];
  }
  const auto arguments = bridle::platform::process_arguments(argc, argv);
  if (bridle::environment_text("BENCH_FORK_FLOOR")) {
    return bench::run_forked_once([&] { return bridle::harness_main(arguments, table); });
  }
  return bridle::harness_main(arguments, table);
}
