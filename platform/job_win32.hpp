#pragma once

// Internal to the Windows sources: a child started on pipes into a job
// object of its own, held as work in flight, for the process and streamed
// child sources.

#include <windows.h>

#include <array>
#include <expected>

#include "bridle/platform/handle_win32.hpp"
#include "bridle/platform/in_flight.hpp"
#include "bridle/platform/process.hpp"
#include "bridle/platform/spawn_win32.hpp"

namespace bridle::platform {

/// A job object that ends every process in it when its last handle closes:
/// the child and all it starts end with the run, or with this process.
std::expected<Handle, PlatformError> make_job();

/// Keeps a job registered as in flight while the run uses it.
class RegisteredJob {
 public:
  explicit RegisteredJob(Handle job) : job_(std::move(job)) {}
  RegisteredJob(const RegisteredJob&) = delete;
  RegisteredJob& operator=(const RegisteredJob&) = delete;
  ~RegisteredJob() {
    if (registered_) in_flight::end_child(tree());
  }
  HANDLE get() const { return job_.get(); }
  in_flight::ChildTree tree() const { return reinterpret_cast<in_flight::ChildTree>(job_.get()); }
  void registered() { registered_ = true; }

 private:
  Handle job_;
  bool registered_ = false;
};

/// The child's standard input, output and error; the child's end of each is
/// inheritable, and only that child receives it, through the handle list.
std::expected<std::array<Pipe, 3>, PlatformError> make_child_pipes();

/// Starts the command with `standard` as its standard input, output and
/// error and puts it in the job, which then holds it as work in flight.
/// Gives the process's handle.
std::expected<Handle, PlatformError> start_in_job(const Command& command,
                                                  std::array<HANDLE, 3> standard,
                                                  RegisteredJob& job);

}  // namespace bridle::platform
