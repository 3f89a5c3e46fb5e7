#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "bridle/harness/settings/partition.hpp"
#include "bridle/harness/settings/repetition.hpp"
#include "bridle/harness/settings/time_thresholds.hpp"

namespace bridle {

enum class RunIgnored { no, include, only };
enum class ColorChoice { automatic, always, never };
enum class FormatKind { pretty, terse, json, junit };

/// The parsed command line and what the environment adds to it, built once
/// before the run. A front end may complete it before the run starts (the
/// GoogleTest adoption from GoogleTest's flags); nothing changes it once
/// the run has started. How the cases share a process is their source's to
/// say (run/case_source.hpp), and how many processes and threads the run
/// uses the engine's to decide from both (run/process_plan.hpp).
struct Settings {
  bool list = false;
  std::vector<std::string> filters;
  bool exact = false;
  bool force_run_in_process = false;
  bool exclude_should_panic = false;
  RunIgnored run_ignored = RunIgnored::no;
  bool run_cases = true;
  bool bench = false;
  std::optional<std::filesystem::path> logfile;
  bool no_capture = false;
  ColorChoice color = ColorChoice::automatic;
  FormatKind format = FormatKind::pretty;
  bool shuffle = false;
  std::optional<std::uint64_t> shuffle_seed;
  std::optional<std::uint64_t> test_threads;
  std::vector<std::string> skip;
  std::optional<TimeThresholds> time_thresholds;
  /// A report file written beside the console report gives every case's
  /// time, so each is measured even without the time thresholds.
  bool time_cases = false;
  bool fail_fast = false;
  bool show_output = false;
  /// The shard of the selection this program runs, when the run is split
  /// across machines (from the environment).
  std::optional<Partition> partition;
  /// Retries and repeats (from the environment).
  Repetition repetition;
  /// The deadline of each case in a supervised run (from the environment).
  std::optional<std::chrono::nanoseconds> case_timeout;
  /// The stack size each case's thread asks for (from the environment).
  std::optional<std::uint64_t> stack_size;
  /// How many worker processes a supervised run's cases go to (from the
  /// environment); none: as their source's sharing has it
  /// (run/process_plan.hpp), one for Bridle's own cases.
  std::optional<std::uint64_t> worker_processes;
  /// The listing is the one build tools read (from the environment).
  bool discovery_listing = false;

  /// Whether each case's time is measured.
  bool timed() const { return time_thresholds.has_value() || time_cases; }
};

}  // namespace bridle
