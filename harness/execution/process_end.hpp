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

/// Takes what an uncaught failure leaves: its case's output so far with the
/// abort report.
using UncaughtFailureSink = void (*)(std::string_view output_and_report);

/// From now on an uncaught failure's output and report go to `sink` instead
/// of the standard streams (a supervised worker's journal), and the process
/// then ends abnormally.
void send_uncaught_failures_to(UncaughtFailureSink sink);

}  // namespace bridle
