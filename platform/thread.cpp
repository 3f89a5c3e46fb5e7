/*
 * Runs a body on a system thread whose state has two owners, the handle and the new thread. The
 * thread's share crosses the platform's create call as a raw pointer, and `joinable` tells whether
 * the handle still has a system thread to join or release.
 */
#include <memory>

#include "bridle/platform/thread_state.hpp"

namespace bridle::platform {

Thread::Thread(std::shared_ptr<State> state) : state_(std::move(state)) {}
Thread::Thread(Thread&&) noexcept = default;
Thread& Thread::operator=(Thread&&) noexcept = default;

Thread::~Thread() {
  if (state_ && state_->joinable) release_system_thread(state_->native);
}

bool Thread::join() {
  if (state_ && state_->joinable) {
    join_system_thread(state_->native);
    state_->joinable = false;
  }
  // Read after the wait, so the new thread's write is complete; a repeated join gives the same
  // answer without waiting.
  return state_ && state_->ended_by_exception;
}

void run_started_thread(ThreadShare* share) {
  std::unique_ptr<ThreadShare> owned(share);
  Thread::State& state = **owned;
  // Named from inside: naming another thread costs more on some systems.
  name_this_thread(state.name);
  try {
    state.body();
  } catch (...) {
    state.ended_by_exception = true;
  }
}

std::expected<Thread, PlatformError> start_thread(const std::string& name, std::size_t stack_size,
                                                  std::function<void()> body) {
  auto state = std::make_shared<Thread::State>();
  state->body = std::move(body);
  state->name = name;
  auto share = std::make_unique<ThreadShare>(state);
  // On failure no thread took the share, so the unique_ptr still frees it; on success
  // run_started_thread does.
  if (auto created = create_system_thread(*state, stack_size, share.get()); !created) {
    return std::unexpected(created.error());
  }
  (void)share.release();
  state->joinable = true;
  return Thread(std::move(state));
}

}  // namespace bridle::platform
