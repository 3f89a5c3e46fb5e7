#pragma once

#include <cstddef>
#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "bridle/platform/platform_error.hpp"

namespace bridle::platform {

/// A started operating-system thread. Dropped unjoined, it runs on detached
/// and frees what it shares with this handle when it ends.
class Thread {
 public:
  /// Starts `body` on a new thread with the given name (as far as the system
  /// keeps names) and stack size in bytes. A refusal because no more threads
  /// can be created for now reports `would_block()`.
  friend std::expected<Thread, PlatformError> start_thread(const std::string& name,
                                                           std::size_t stack_size,
                                                           std::function<void()> body);

  Thread(Thread&&) noexcept;
  Thread& operator=(Thread&&) noexcept;
  ~Thread();

  /// Waits for the thread to end. True when its body ended by an exception.
  bool join();

  /// What the thread and its handle share; the platform's own.
  struct State;

 private:
  explicit Thread(std::shared_ptr<State> state);

  std::shared_ptr<State> state_;
};

std::expected<Thread, PlatformError> start_thread(const std::string& name, std::size_t stack_size,
                                                  std::function<void()> body);

/// The operating system's id of the calling thread.
unsigned long long current_thread_id();

/// The number of logical processors this process may run on, when known.
std::optional<std::size_t> available_parallelism();

}  // namespace bridle::platform
