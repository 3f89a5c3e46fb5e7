#pragma once

#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

namespace bench {

/// One run of a whole program: its wall time, the peak resident memory the
/// system recorded for it, its exit status, and the processor time it and
/// the processes it waited for took.
struct ProcessRun {
  double seconds = 0;
  double peak_mib = 0;
  int status = -1;
  double cpu_seconds = 0;
};

/// A program to run with its arguments and extra environment variables. Its
/// standard output and standard error go to /dev/null.
struct Program {
  std::vector<std::string> argv;
  std::vector<std::pair<std::string, std::string>> environment;
  /// Where standard output goes instead, when given.
  std::string output_path = {};
};

/// Runs the program once.
ProcessRun run_once(const Program& program);

/// The middle of the values (the upper one of an even count).
double median(std::vector<double> values);

/// Runs the program `runs` times; the median wall time, the largest peak
/// memory, and the first non-zero status (0 when all succeeded).
ProcessRun median_run(const Program& program, int runs);

/// Medians of `runs` runs of two programs taken in turn, so that the
/// machine's drift touches both alike.
std::pair<double, double> paired_medians(int runs, const Program& first, const Program& second);

/// Medians of wall and processor time of `runs` runs of two programs taken
/// in turn.
std::pair<ProcessRun, ProcessRun> paired_median_runs(int runs, const Program& first,
                                                     const Program& second);

/// The same for any number of programs, each round running every one in turn.
std::vector<ProcessRun> paired_median_runs(int runs, std::span<const Program> programs);

/// One run of a program with what it printed on standard output kept.
struct KeptRun {
  ProcessRun run;
  std::string output;
};

/// Runs the program once, its standard output into a temporary file that
/// is read back and removed; nothing when no such file can be made.
std::optional<KeptRun> run_keeping_output(Program program);

/// The whole content of a file; empty when it cannot be read.
std::string file_text(const std::string& path);

/// The counts of a pretty summary line: passed and failed (-1 without one).
std::pair<int, int> summary_counts(const std::string& report);

/// The same of GoogleTest's summary: "[  PASSED  ] N tests." and
/// "[  FAILED  ] N tests, listed below:" (none failed without it).
std::pair<int, int> googletest_summary_counts(const std::string& report);

}  // namespace bench
