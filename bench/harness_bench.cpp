// What the harness costs per case: 10,000 trivial cases through the whole
// harness, serially and in parallel, next to creating and joining one thread
// with a 2 MiB stack. Standard output goes to /dev/null while cases run.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "bridle/harness/entry.hpp"
#include "bridle/harness/outcome.hpp"
#include "bridle/harness/settings/partition.hpp"
#include "bridle/platform/thread.hpp"

namespace {

constexpr std::size_t kCases = 10'000;

bridle::Outcome trivial() { return {}; }

const std::vector<std::string>& case_names() {
  // Counting from 100000 gives each name six digits, case_100000 to case_109999, so their
  // alphabetical order is also their numeric order.
  static const std::vector<std::string> names = [] {
    std::vector<std::string> made;
    for (std::size_t i = 0; i < kCases; ++i) made.push_back("case_" + std::to_string(100000 + i));
    return made;
  }();
  return names;
}

const std::vector<bridle::CaseDescriptor>& trivial_table() {
  // Built on the first call and kept for the program's life, as are the names it is made from, so
  // later runs reuse one table and don't pay for building it.
  static const std::vector<bridle::CaseDescriptor> table = [] {
    std::vector<bridle::CaseDescriptor> made;
    for (const auto& name : case_names()) {
      bridle::CaseDescriptor descriptor;
      descriptor.name = name;
      descriptor.kind = bridle::CaseKind::unit;
      descriptor.run = trivial;
      made.push_back(descriptor);
    }
    return made;
  }();
  return table;
}

/// Sends file descriptor 1 to /dev/null for the object's life.
class QuietStdout {
 public:
  // Descriptor 1 has to be duplicated before it is redirected, because the copy is the one way
  // back to the original output.
  QuietStdout() : saved_(::dup(STDOUT_FILENO)) {
    int null = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
    ::dup2(null, STDOUT_FILENO);
    ::close(null);
  }
  ~QuietStdout() {
    ::dup2(saved_, STDOUT_FILENO);
    ::close(saved_);
  }

 private:
  int saved_;
};

// Runs the whole table once per iteration, with the thread count passed as command-line text. The
// redirection lives inside the loop, so output is restored after each run and its few system calls
// are part of the measured time.
void run_harness(benchmark::State& state, const char* threads) {
  std::vector<std::string> arguments = {"bench", "--test-threads", threads};
  for (auto _ : state) {
    QuietStdout quiet;
    int status = bridle::harness_main(arguments, trivial_table());
    if (status != 0) state.SkipWithError("the run failed");
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * kCases));
  // A rate divides the cases by the elapsed time, and the inversion turns that into seconds per
  // case: 3 iterations are 30,000 cases, and 1.5 s for them shows as 50 µs.
  state.counters["per_case"] =
      benchmark::Counter(static_cast<double>(state.iterations() * kCases),
                         benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void BM_HarnessSerial(benchmark::State& state) { run_harness(state, "1"); }
void BM_HarnessParallel2(benchmark::State& state) { run_harness(state, "2"); }
void BM_HarnessParallel8(benchmark::State& state) { run_harness(state, "8"); }

void BM_ThreadCreateJoin2MiB(benchmark::State& state) {
  for (auto _ : state) {
    // The empty body leaves creation and joining as the measured work.
    auto thread = bridle::platform::start_thread("bench", 2 * 1024 * 1024, [] {});
    if (!thread) state.SkipWithError("thread refused");
    thread->join();
  }
}

// Taking one shard of 100,000 selected cases (target: under 10 ms).
void partition_of_many(benchmark::State& state, bridle::Partition::Mode mode) {
  std::vector<std::string> names;
  for (int i = 0; i < 100'000; ++i) names.push_back("module::case_" + std::to_string(100'000 + i));
  // The views point into `names`, which must stay alive and unchanged while the loop runs. Both
  // are built before timing starts.
  std::vector<std::string_view> views(names.begin(), names.end());
  for (auto _ : state) {
    // Keeps the otherwise unused result from being optimised away together with the call.
    benchmark::DoNotOptimize(bridle::shard_share({mode, 2, 7}, views));
  }
}
void BM_PartitionHash100k(benchmark::State& state) {
  partition_of_many(state, bridle::Partition::Mode::hash);
}
void BM_PartitionSlice100k(benchmark::State& state) {
  partition_of_many(state, bridle::Partition::Mode::slice);
}
BENCHMARK(BM_PartitionHash100k)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PartitionSlice100k)->Unit(benchmark::kMillisecond);

// Wall time is used because processor time would by default count the main thread alone and miss
// work done in others. Three fixed iterations keep these long runs short.
BENCHMARK(BM_HarnessSerial)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(BM_HarnessParallel2)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(BM_HarnessParallel8)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(BM_ThreadCreateJoin2MiB)->Unit(benchmark::kMicrosecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
