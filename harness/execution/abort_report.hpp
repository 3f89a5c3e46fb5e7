#pragma once

#include <string>
#include <string_view>

namespace bridle {

/// Where an abort happened.
struct AbortSite {
  std::string_view file;
  unsigned line = 0;
  unsigned column = 0;
};

/// The report of one abort: the thread line, the failure text, then the
/// backtrace when there is one, or, for the first abort of the process only,
/// the note that says how to get one.
std::string abort_report(std::string_view text, AbortSite site, std::string_view backtrace);

/// Writes an abort report to the thread's capture buffer, or to standard error.
void write_abort_report(std::string_view text, AbortSite site, std::string_view backtrace);

}  // namespace bridle
