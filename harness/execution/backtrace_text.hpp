#pragma once

#include <string>

namespace bridle {

/// Whether abort reports carry a backtrace: off until the entry says.
bool backtraces_enabled();
void enable_backtraces(bool enabled);

/// The calling thread's backtrace as an abort report shows it: one frame per
/// line with its function, then the file and line below it where known. The
/// harness's own frames on top (the check that failed and what captured the
/// stack) are left out, so the first frame is the case's own code.
std::string backtrace_text();

}  // namespace bridle
