#pragma once

namespace bridle::platform {

/// Ends this process with `status` once a program's work is done, in place
/// of returning it from `main`. The standard streams are flushed first, and
/// an interrupt being handled holds the process as an ordinary exit would.
/// On POSIX this is an ordinary exit. On Windows the process is terminated
/// without running the destructors of static objects: the MinGW thread
/// runtime's exit handlers can wait forever on a lock after many threads
/// have ended.
[[noreturn]] void end_this_process(int status);

}  // namespace bridle::platform
