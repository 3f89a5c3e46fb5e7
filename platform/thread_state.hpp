#pragma once

#include <cstdint>
#include <expected>

#include "bridle/platform/thread.hpp"

namespace bridle::platform {

// The platform's own side of a thread, shared by its two sources.

struct Thread::State {
  std::function<void()> body;
  std::string name;
  bool ended_by_exception = false;
  /// The system's handle of the thread (pthread_t or HANDLE), while it can
  /// still be joined.
  std::intptr_t native = 0;
  bool joinable = false;
};

/// What a new thread receives: a share of its state, which it owns from its
/// start, so that the state outlives a handle dropped without a join.
using ThreadShare = std::shared_ptr<Thread::State>;

/// The new thread's side, called first thing on it: names it, runs the body,
/// notes an exception that ended it, and frees the share.
void run_started_thread(ThreadShare* share);

/// Per platform: creates the system thread for `state` with the stack size,
/// running `run_started_thread(share)`, and records its handle.
std::expected<void, PlatformError> create_system_thread(Thread::State& state,
                                                        std::size_t stack_size, ThreadShare* share);

/// Per platform: waits for the system thread to end and lets its handle go.
void join_system_thread(std::intptr_t native);

/// Per platform: lets the system thread run on without a handle, freeing what
/// it holds when it ends.
void release_system_thread(std::intptr_t native);

/// Per platform: gives the calling thread its name, as far as the system keeps
/// names.
void name_this_thread(const std::string& name);

}  // namespace bridle::platform
