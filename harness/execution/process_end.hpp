#pragma once

#include <source_location>
#include <string_view>

namespace bridle {

// The two ways the harness ends the process on an abort no case can hold.

/// A harness-level abort: the report on standard error, then exit status 101.
[[noreturn]] void harness_abort(std::string_view message,
                                std::source_location where = std::source_location::current());

/// Handles aborts that cannot be caught (an exception escaping while another
/// is handled): the aborting case's captured output goes to standard output,
/// the report to standard error, and the process ends abnormally.
void install_terminate_handler();

}  // namespace bridle
