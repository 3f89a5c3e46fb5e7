#pragma once

#include <string>
#include <utility>
#include <vector>

namespace bench {

/// One run of a whole program: its wall time, the peak resident memory the
/// system recorded for it, and its exit status.
struct ProcessRun {
  double seconds = 0;
  double peak_mib = 0;
  int status = -1;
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

/// Runs the program `runs` times; the median wall time, the largest peak
/// memory, and the first non-zero status (0 when all succeeded).
ProcessRun median_run(const Program& program, int runs);

}  // namespace bench
