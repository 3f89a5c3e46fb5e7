#pragma once

#include <chrono>
#include <cstddef>
#include <span>
#include <string>
#include <string_view>

namespace bridle::runner {

/// A case that runs now, for the status line.
struct RunningCase {
  std::string_view name;
  std::chrono::steady_clock::time_point started;
};

/// What the status line of a run on a terminal tells.
struct RunProgress {
  std::size_t done = 0;
  std::size_t total = 0;
  std::size_t failed = 0;
  std::chrono::steady_clock::time_point run_started;
  std::chrono::steady_clock::time_point now;
  /// In any order: the line shows the longest-running first.
  std::span<const RunningCase> running;
};

/// The status line below a run's results: "[DONE/TOTAL] F failed, ELAPSED"
/// and "; running: NAME TIME, ..." for as many of the longest-running cases
/// as fit, then ", N more" for those that do not. It fits in one column
/// less than the terminal has (`columns`; 0: 80), so that the terminal
/// never wraps it; a name too long for the line is cut, with "...". Times
/// are whole seconds: "7s", "2m05s", "1h02m". No line end.
std::string status_line(const RunProgress& progress, std::size_t columns);

/// How many columns the UTF-8 text takes: one per character.
std::size_t text_columns(std::string_view text);

}  // namespace bridle::runner
