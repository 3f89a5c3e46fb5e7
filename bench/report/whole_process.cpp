#include "bench/report/whole_process.hpp"

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <optional>

extern char** environ;

namespace bench {

ProcessRun run_once(const Program& program) {
  std::vector<std::string> environment;
  for (char** entry = environ; *entry != nullptr; ++entry) environment.emplace_back(*entry);
  for (const auto& [name, value] : program.environment) environment.push_back(name + "=" + value);
  std::vector<char*> envp;
  for (auto& entry : environment) envp.push_back(entry.data());
  envp.push_back(nullptr);
  std::vector<std::string> arguments = program.argv;
  std::vector<char*> argv;
  for (auto& argument : arguments) argv.push_back(argument.data());
  argv.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  const std::string output = program.output_path.empty() ? "/dev/null" : program.output_path;
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, output.c_str(),
                                   O_WRONLY | O_CREAT | O_TRUNC, 0600);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);

  ProcessRun run;
  const auto started = std::chrono::steady_clock::now();
  pid_t pid = 0;
  if (posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), envp.data()) != 0) return run;
  int status = 0;
  rusage usage{};
  ::wait4(pid, &status, 0, &usage);
  run.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
  posix_spawn_file_actions_destroy(&actions);
  run.peak_mib = static_cast<double>(usage.ru_maxrss) / 1024.0;
  auto seconds_of = [](timeval time) {
    return static_cast<double>(time.tv_sec) + static_cast<double>(time.tv_usec) / 1e6;
  };
  run.cpu_seconds = seconds_of(usage.ru_utime) + seconds_of(usage.ru_stime);
  run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return run;
}

// Takes its own copy to sort. The list must not be empty; with an even count the upper of the two
// middle values is returned.
double median(std::vector<double> values) {
  std::ranges::sort(values);
  return values[values.size() / 2];
}

// Only the time is a median: the peak is the highest of the runs, and the status is the first
// non-zero one, so 0, 101, 0 gives 101.
ProcessRun median_run(const Program& program, int runs) {
  ProcessRun result{0, 0, 0};
  std::vector<double> times;
  for (int i = 0; i < runs; ++i) {
    ProcessRun run = run_once(program);
    times.push_back(run.seconds);
    result.peak_mib = std::max(result.peak_mib, run.peak_mib);
    if (result.status == 0) result.status = run.status;
  }
  result.seconds = median(std::move(times));
  return result;
}

std::string file_text(const std::string& path) {
  std::ifstream file(path);
  return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

std::vector<ProcessRun> paired_median_runs(int runs, std::span<const Program> programs) {
  std::vector<std::vector<double>> walls(programs.size()), cpus(programs.size());
  for (int round = 0; round < runs; ++round) {
    for (std::size_t index = 0; index < programs.size(); ++index) {
      ProcessRun run = run_once(programs[index]);
      walls[index].push_back(run.seconds);
      cpus[index].push_back(run.cpu_seconds);
    }
  }
  std::vector<ProcessRun> medians(programs.size());
  for (std::size_t index = 0; index < programs.size(); ++index) {
    medians[index].seconds = median(std::move(walls[index]));
    medians[index].cpu_seconds = median(std::move(cpus[index]));
  }
  return medians;
}

std::pair<ProcessRun, ProcessRun> paired_median_runs(int runs, const Program& first,
                                                     const Program& second) {
  const Program programs[] = {first, second};
  std::vector<ProcessRun> medians = paired_median_runs(runs, programs);
  return {medians[0], medians[1]};
}

std::pair<double, double> paired_medians(int runs, const Program& first, const Program& second) {
  auto [first_run, second_run] = paired_median_runs(runs, first, second);
  return {first_run.seconds, second_run.seconds};
}

std::optional<KeptRun> run_keeping_output(Program program) {
  char path[] = "/tmp/bench-report-XXXXXX";
  const int fd = ::mkstemp(path);
  if (fd < 0) return std::nullopt;
  ::close(fd);
  // Changes this function's own copy, so the caller's program keeps its output setting.
  program.output_path = path;
  KeptRun kept{run_once(program), {}};
  kept.output = file_text(path);
  ::unlink(path);
  return kept;
}

std::pair<int, int> summary_counts(const std::string& report) {
  // Stays -1 when no summary is found, which can't be mistaken for a real count of 0.
  int passed = -1, failed = -1;
  auto at = report.find("test result: ");
  if (at != std::string::npos) {
    // The starred part skips the verdict up to its full stop: "test result: FAILED. 9999 passed; 1
    // failed;" gives 9999 and 1.
    std::sscanf(report.c_str() + at, "test result: %*[^.]. %d passed; %d failed;", &passed,
                &failed);
  }
  return {passed, failed};
}

std::pair<int, int> googletest_summary_counts(const std::string& report) {
  int passed = -1, failed = 0;
  if (auto at = report.rfind("\n[  PASSED  ] "); at != std::string::npos) {
    std::sscanf(report.c_str() + at, "\n[  PASSED  ] %d test", &passed);
  }
  if (auto at = report.rfind("\n[  FAILED  ] "); at != std::string::npos) {
    // The first line of the list of failed tests gives their count.
    const auto listed = report.find(", listed below:", report.rfind("[  PASSED  ] "));
    if (listed != std::string::npos) {
      const auto line = report.rfind("[  FAILED  ] ", listed);
      std::sscanf(report.c_str() + line, "[  FAILED  ] %d test", &failed);
    }
  }
  return {passed, failed};
}

}  // namespace bench
