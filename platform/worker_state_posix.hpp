#pragma once

#include <sys/types.h>

#include "bridle/platform/fd_posix.hpp"
#include "bridle/platform/worker_process.hpp"

namespace bridle::platform {

struct WorkerProcess::State {
  pid_t pid = -1;
  bool reaped = false;
  Fd commands;
  Fd results;
  Fd output;
  /// Readable once the process has ended.
  Fd end_watch;
};

}  // namespace bridle::platform
