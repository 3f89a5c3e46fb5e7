#pragma once

#include "bridle/platform/worker_process.hpp"

namespace bridle::platform {

// A worker as the child process finds itself, on POSIX: started again or
// forked, for the worker sources.

/// Where the worker finds its pipes: above the standard streams, where
/// `posix_spawn` or the fork put them.
inline constexpr int kCommandFd = 3;
inline constexpr int kResultFd = 4;

/// Whether the calling thread is the process's only one.
bool only_thread();

/// The worker's three pipe ends, as the child finds them.
struct ChildEnds {
  int output;
  int commands;
  int results;
};

/// The forked child's way to the worker's entry: what a started worker
/// gets from exec, it is given here.
[[noreturn]] void become_worker(const WorkerProcess::Options& options, ChildEnds ends);

}  // namespace bridle::platform
