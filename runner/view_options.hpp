#pragma once

#include <cstddef>
#include <expected>
#include <span>
#include <string>
#include <vector>

namespace bridle::runner {

/// What `bridle run` shows after a run and which cases it runs first, from
/// its own options beside the harness's.
struct ViewOptions {
  /// How many of the slowest cases are shown after the run (`--slowest N`).
  std::size_t slowest = 5;
  /// Only the cases that failed in the last run of the same programs run.
  bool rerun_failed = false;
  /// Those cases run before the others.
  bool failed_first = false;
  bool operator==(const ViewOptions&) const = default;
};

struct ViewReading {
  ViewOptions options;
  /// The arguments with these options taken out, for the harness to read.
  std::vector<std::string> rest;
  bool operator==(const ViewReading&) const = default;
};

/// Takes `--slowest N` (or `--slowest=N`, N a whole number, 0 for none),
/// `--rerun-failed` and `--failed-first` out of the arguments after `run`,
/// up to a `--`, after which every argument is the harness's; an option given
/// twice or a bad count is an error naming it.
std::expected<ViewReading, std::string> take_view_options(std::span<const std::string> arguments);

/// The harness's help with these options' blocks after its own, laid out as
/// its own are.
std::string with_view_options_help(const std::string& help);

}  // namespace bridle::runner
