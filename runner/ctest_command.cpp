#include "runner/ctest_command.hpp"

#include <algorithm>
#include <atomic>
#include <charconv>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <deque>
#include <filesystem>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "bridle/harness/drivers/known_drivers.hpp"
#include "bridle/harness/text/duration.hpp"
#include "bridle/platform/environment.hpp"
#include "bridle/platform/process.hpp"
#include "bridle/platform/temp_dir.hpp"
#include "runner/batch_plan.hpp"
#include "runner/batch_reading.hpp"
#include "runner/ctest_plan.hpp"
#include "runner/ctest_source.hpp"
#include "runner/whole_file.hpp"
#include "runner/whole_test.hpp"

namespace bridle::runner {

namespace {

constexpr int kFailedStatus = 101;
constexpr std::string_view kUsage =
    "usage: bridle run [PROGRAM...] [--ctest BUILD_DIR [--ctest-command CTEST]] "
    "[--test-threads N]";

/// A program to run: its driver and its listing.
struct Program {
  std::string path;
  std::string shown_name;
  const FrameworkDriver* driver = nullptr;
  std::vector<ListedCase> cases;
  /// What CTest's tests of the program give it: arguments before the
  /// driver's, variables beneath the driver's, where it starts.
  std::vector<std::string> arguments = {};
  Variables environment = {};
  std::string working_directory = {};
  /// Beside each case, the CTest test that registered it (its name as the
  /// run shows it; empty: the case neither runs nor is reported). Empty
  /// outside `--ctest`.
  std::vector<std::string> ctest_names = {};
  /// Beside each case, its test's TIMEOUT, when the run has CTest's.
  std::vector<std::optional<std::chrono::milliseconds>> deadlines = {};
  /// A CTest test run whole, the program's one case.
  std::optional<WholeTest> whole = std::nullopt;

  bool reported(std::size_t position) const {
    return ctest_names.empty() || !ctest_names[position].empty();
  }
  std::vector<BatchRange> batches(std::size_t threads) const {
    if (whole) return {{0, 1}};
    if (!ctest_names.empty()) return plan_registered_batches(cases, ctest_names, *driver, threads);
    return plan_batches(cases, *driver, threads);
  }
};

struct Job {
  std::size_t program = 0;
  BatchRange range;
};

struct Failure {
  std::size_t program = 0;
  std::size_t position = 0;
  std::string text;
};

void print(const std::string& text) {
  std::fwrite(text.data(), 1, text.size(), stdout);
  std::fflush(stdout);
}

int error(const std::string& message) {
  std::fflush(stdout);
  std::fprintf(stderr, "error: %s\n", message.c_str());
  return kFailedStatus;
}

std::optional<std::size_t> count_of(std::string_view text) {
  std::size_t count = 0;
  const auto [end, failure] = std::from_chars(text.data(), text.data() + text.size(), count);
  if (failure != std::errc{} || end != text.data() + text.size() || count == 0) return std::nullopt;
  return count;
}

/// What happened to a process, for the case it stopped in.
std::string ending_of(const platform::ProcessOutput& output) {
  std::string ending = output.timed_out ? "it ran past its time limit"
                       : output.exit_code == -1
                           ? "it was ended by a signal"
                           : "it exited with status " + std::to_string(output.exit_code);
  if (!output.standard_error.empty()) ending += "\n" + output.standard_error;
  return ending;
}

class Run {
 public:
  Run(std::vector<Program> programs, platform::TempDir directory)
      : programs_(std::move(programs)), directory_(std::move(directory)) {}

  int go(std::size_t threads) {
    std::size_t total = 0;
    for (const auto& program : programs_)
      for (std::size_t i = 0; i < program.cases.size(); ++i) total += program.reported(i);
    print("\nrunning " + std::to_string(total) + (total == 1 ? " test\n" : " tests\n"));
    const auto started = std::chrono::steady_clock::now();
    for (std::size_t p = 0; p < programs_.size(); ++p) {
      for (std::size_t i = 0; i < programs_[p].cases.size(); ++i) {
        if (!programs_[p].cases[i].runs && programs_[p].reported(i))
          print(settle(p, {i, CaseVerdict::skipped, {}}));
      }
      for (const auto range : programs_[p].batches(threads)) queue_.push_back({p, range});
    }
    // The longest batches start first, so that none is left alone at the end.
    std::ranges::stable_sort(queue_, std::greater{},
                             [](const Job& job) { return job.range.count; });
    std::vector<std::thread> workers;
    // Counted before the first worker starts taking batches off the queue.
    const std::size_t workers_wanted = std::min(threads, std::max<std::size_t>(1, queue_.size()));
    for (std::size_t i = 0; i < workers_wanted; ++i) workers.emplace_back([this] { work(); });
    for (auto& worker : workers) worker.join();
    summarise(std::chrono::steady_clock::now() - started);
    return failed_ == 0 ? 0 : kFailedStatus;
  }

 private:
  void work() {
    std::unique_lock lock(mutex_);
    while (true) {
      // A batch still running may hand back its rest: wait for it.
      changed_.wait(lock, [this] { return !queue_.empty() || busy_ == 0; });
      if (queue_.empty()) return;
      const Job job = queue_.front();
      queue_.pop_front();
      ++busy_;
      lock.unlock();
      const auto reading = run_batch(job);
      lock.lock();
      // One write per batch: a line each, as one piece on the terminal.
      std::string lines;
      for (const auto& result : reading.results) lines += settle(job.program, result);
      print(lines);
      if (reading.rest.count > 0) queue_.push_front({job.program, reading.rest});
      --busy_;
      changed_.notify_all();
    }
  }

  BatchReading run_batch(const Job& job) {
    const auto& program = programs_[job.program];
    if (program.whole) {
      BatchReading whole;
      whole.results.push_back(run_whole_test(*program.whole));
      return whole;
    }
    const auto report = directory_.path() / ("batch" + std::to_string(next_report_++) + ".xml");
    const auto command = program.driver->batch_command(
        {program.cases, job.range.first, job.range.count}, platform::path_argument(report));
    auto arguments = program.arguments;
    arguments.insert(arguments.end(), command.arguments.begin(), command.arguments.end());
    auto environment = program.environment;
    environment.insert(environment.end(), command.environment.begin(), command.environment.end());
    auto output = platform::run_process(
        {.program = program.path,
         .arguments = std::move(arguments),
         .environment = std::move(environment),
         .time_limit = program.deadlines.empty()
                           ? std::nullopt
                           : batch_deadline(program.cases, program.deadlines, job.range),
         .working_directory = program.working_directory});
    if (!output) {
      return read_batch(program.cases, job.range, {}, std::nullopt,
                        "it could not be started: " + output.error().message());
    }
    const std::string stream =
        command.reports_to_file ? read_whole(report) : output->standard_output;
    std::filesystem::remove(report);
    auto reader = program.driver->reporter();
    auto events = reader->feed(stream);
    auto last = reader->finish();
    events.insert(events.end(), last.begin(), last.end());
    return read_batch(program.cases, job.range, events, reader->running_case(), ending_of(*output));
  }

  /// Called with the mutex held (or before the workers start).
  /// Counts the result and gives its line.
  std::string settle(std::size_t program, const CaseResult& result) {
    std::string line = "test " + shown(program, result.position) + " ... ";
    switch (result.verdict) {
      case CaseVerdict::passed:
        ++passed_;
        line += "ok";
        break;
      case CaseVerdict::skipped:
        ++ignored_;
        line += "ignored";
        break;
      case CaseVerdict::failed:
        ++failed_;
        line += "FAILED";
        failures_.push_back({program, result.position, result.text});
        break;
    }
    return line + "\n";
  }

  std::string shown(std::size_t program, std::size_t position) const {
    const auto& of = programs_[program];
    if (!of.ctest_names.empty()) return of.ctest_names[position];
    const auto& listed = of.cases[position];
    return programs_.size() == 1 ? listed.name : of.shown_name + "::" + listed.name;
  }

  void summarise(std::chrono::steady_clock::duration elapsed) {
    std::ranges::sort(failures_, {}, [](const Failure& failure) {
      return std::pair{failure.program, failure.position};
    });
    std::string text;
    if (!failures_.empty()) {
      text += "\nfailures:\n";
      for (const auto& failure : failures_) {
        const auto name = shown(failure.program, failure.position);
        text += "\n---- " + name + " ----\n" + failure.text + "\n";
      }
      text += "\nfailures:\n";
      for (const auto& failure : failures_)
        text += "    " + shown(failure.program, failure.position) + "\n";
    }
    const auto run_time =
        Duration::from_chrono(std::chrono::duration_cast<std::chrono::nanoseconds>(elapsed));
    text += "\ntest result: " + std::string{failed_ == 0 ? "ok" : "FAILED"} + ". " +
            std::to_string(passed_) + " passed; " + std::to_string(failed_) + " failed; " +
            std::to_string(ignored_) + " ignored; 0 measured; 0 filtered out; finished in " +
            run_time_text(run_time) + "\n\n";
    print(text);
  }

  std::vector<Program> programs_;
  platform::TempDir directory_;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::deque<Job> queue_;
  std::size_t busy_ = 0;
  std::atomic<std::size_t> next_report_ = 0;
  std::size_t passed_ = 0;
  std::size_t failed_ = 0;
  std::size_t ignored_ = 0;
  std::vector<Failure> failures_;
};

/// The program recognised and listed, or what went wrong, naming it.
std::expected<Program, std::string> prepare(const std::string& path,
                                            const std::filesystem::path& directory) {
  const auto probe = platform::run_process({.program = path,
                                            .arguments = {"--help"},
                                            .environment = {},
                                            .time_limit = std::chrono::seconds(60)});
  if (!probe) return std::unexpected(path + ": cannot be run: " + probe.error().message());
  const auto* driver = recognise_framework(probe->standard_output + "\n" + probe->standard_error);
  if (driver == nullptr)
    return std::unexpected(path + " is not a program of a known test framework");
  const auto report =
      directory / ("listing" + std::to_string(std::hash<std::string>{}(path)) + ".xml");
  const auto command = driver->listing_command(platform::path_argument(report));
  const auto listing = platform::run_process({.program = path,
                                              .arguments = command.arguments,
                                              .environment = command.environment,
                                              .time_limit = std::chrono::seconds(60)});
  if (!listing) return std::unexpected(path + ": cannot be listed: " + listing.error().message());
  auto cases = driver->parse_listing({listing->standard_output, read_whole(report)});
  std::filesystem::remove(report);
  if (!cases) return std::unexpected(path + ": " + cases.error());
  return Program{path, std::filesystem::path(path).stem().string(), driver, std::move(*cases)};
}

/// The programs and cases CTest has registered in the build tree, each case
/// shown as its CTest test is named.
std::expected<std::vector<Program>, std::string> ctest_programs(
    const std::filesystem::path& build_directory, const std::optional<std::string>& ctest,
    const std::filesystem::path& scratch) {
  auto plan = plan_build_tree(build_directory, ctest, scratch);
  if (!plan) return std::unexpected(plan.error());
  std::vector<Program> programs;
  for (auto& each : plan->programs) {
    programs.push_back({.path = each.command.front(),
                        .shown_name = each.command.front(),
                        .driver = each.driver,
                        .cases = std::move(each.cases),
                        .arguments = {each.command.begin() + 1, each.command.end()},
                        .environment = std::move(each.environment),
                        .working_directory = each.working_directory.value_or(""),
                        .ctest_names = std::move(each.ctest_names),
                        .deadlines = std::move(each.deadlines)});
  }
  for (auto& whole : plan->whole) {
    ListedCase test;
    test.name = whole.ctest_name;
    programs.push_back({.path = whole.command.front(),
                        .shown_name = whole.ctest_name,
                        .driver = nullptr,
                        .cases = {test},
                        .ctest_names = {whole.ctest_name},
                        .whole = std::move(whole)});
  }
  return programs;
}

}  // namespace

int ctest_command(std::span<const std::string> arguments) {
  std::vector<std::string> paths;
  std::optional<std::string> build_tree;
  std::optional<std::string> ctest;
  std::optional<std::size_t> threads;
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    std::string_view argument = arguments[i];
    if (argument == "--test-threads" || argument.starts_with("--test-threads=")) {
      std::string_view value;
      if (argument.starts_with("--test-threads=")) {
        value = argument.substr(argument.find('=') + 1);
      } else if (i + 1 < arguments.size()) {
        value = arguments[++i];
      }
      threads = count_of(value);
      if (!threads) return error("--test-threads takes a number of threads above 0");
    } else if (argument == "--ctest" || argument == "--ctest-command") {
      if (i + 1 == arguments.size()) {
        return error(std::string{argument} +
                     (argument == "--ctest" ? " takes a build directory" : " takes a program"));
      }
      (argument == "--ctest" ? build_tree : ctest) = arguments[++i];
    } else if (argument.starts_with("-")) {
      return error("unknown option " + std::string{argument});
    } else {
      paths.emplace_back(argument);
    }
  }
  if (paths.empty() && !build_tree) return error(std::string(kUsage));
  if (!threads) {
    if (const auto variable = platform::environment_variable("HARNESS_TEST_THREADS")) {
      threads = count_of(*variable);
      if (!threads) return error("HARNESS_TEST_THREADS must be a number of threads above 0");
    }
  }
  auto directory = platform::TempDir::create();
  if (!directory) return error("cannot make a temporary directory: " + directory.error().message());
  std::vector<Program> programs;
  for (const auto& path : paths) {
    auto program = prepare(path, directory->path());
    if (!program) return error(program.error());
    programs.push_back(std::move(*program));
  }
  if (build_tree) {
    auto registered = ctest_programs(*build_tree, ctest, directory->path());
    if (!registered) return error(registered.error());
    std::ranges::move(*registered, std::back_inserter(programs));
  }
  const std::size_t workers = threads.value_or(std::max(1u, std::thread::hardware_concurrency()));
  Run run(std::move(programs), std::move(*directory));
  return run.go(workers);
}

}  // namespace bridle::runner

namespace bridle::runner {

bool asks_for_ctest(std::span<const std::string> arguments) {
  return std::ranges::find(arguments, "--ctest") != arguments.end();
}

}  // namespace bridle::runner
