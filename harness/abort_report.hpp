#pragma once

#include <source_location>
#include <string>
#include <string_view>

namespace harness {

/// Names the calling thread in abort reports; a worker takes its case's name.
void set_thread_name(std::string name);
const std::string& thread_name();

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

/// A harness-level abort: the report on standard error, then exit status 101.
[[noreturn]] void harness_abort(std::string_view message,
                                std::source_location where = std::source_location::current());

/// Handles aborts that cannot be caught (an exception escaping while another
/// is handled): the aborting case's captured output goes to standard output,
/// the report to standard error, and the process ends abnormally.
void install_terminate_handler();

}  // namespace harness
