#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "bridle/harness/text/duration.hpp"

namespace bridle::runner {

/// A case that ran, with how long it took.
struct TimedCase {
  std::string name;
  Duration time;
};

/// "slowest cases:", then a line per case of the `count` slowest ("    TIME
/// NAME", the time as "0.512s"), slowest first and equal times by name, and
/// an empty line; nothing when `count` is 0 or no case ran.
std::string slowest_cases_text(std::vector<TimedCase> cases, std::size_t count);

/// The word as a POSIX shell reads it back: as it is when it holds only
/// letters, digits and `_-./:=@%+,` (and is not empty), else in single
/// quotes, each `'` within written `'\''`.
std::string shell_word(std::string_view word);

/// "to run the failed cases again:" and the command that does, on a line of
/// its own, then an empty line: `bridle run`, the programs as the run was
/// given them, `--exact` and the failed cases' names, each a shell word
/// (after `--` when a name would read as an option). Nothing when no case
/// failed.
std::string rerun_command_text(const std::vector<std::string>& programs,
                               const std::vector<std::string>& failed);

}  // namespace bridle::runner
