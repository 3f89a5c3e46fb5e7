#include <limits.h>
#include <pthread.h>
#include <sched.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cstdlib>

#include "platform/thread.hpp"

namespace platform {

struct Thread::State {
  std::function<void()> body;
  /// Linux keeps 15 bytes of a thread's name; the harness keeps the full name.
  std::string system_name;
  bool ended_by_exception = false;
  pthread_t handle{};
  bool joinable = false;
};

namespace {

void* thread_main(void* raw) {
  // The thread owns a share of its state, so that it outlives a handle that
  // was dropped without a join.
  std::unique_ptr<std::shared_ptr<Thread::State>> owned(
      static_cast<std::shared_ptr<Thread::State>*>(raw));
  Thread::State* state = owned->get();
  // Named from inside: naming another thread goes through /proc, three system
  // calls instead of one.
  pthread_setname_np(pthread_self(), state->system_name.c_str());
  try {
    state->body();
  } catch (...) {
    state->ended_by_exception = true;
  }
  return nullptr;
}

}  // namespace

Thread::Thread(std::shared_ptr<State> state) : state_(std::move(state)) {}
Thread::Thread(Thread&&) noexcept = default;
Thread& Thread::operator=(Thread&&) noexcept = default;
Thread::~Thread() {
  if (state_ && state_->joinable) pthread_detach(state_->handle);
}

bool Thread::join() {
  if (state_ && state_->joinable) {
    pthread_join(state_->handle, nullptr);
    state_->joinable = false;
  }
  return state_ && state_->ended_by_exception;
}

std::expected<Thread, PlatformError> start_thread(const std::string& name, std::size_t stack_size,
                                                  std::function<void()> body) {
  auto state = std::make_shared<Thread::State>();
  auto share = std::make_unique<std::shared_ptr<Thread::State>>(state);
  state->body = std::move(body);
  state->system_name = name.substr(0, 15);

  pthread_attr_t attributes;
  pthread_attr_init(&attributes);
  std::size_t page = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
  std::size_t size = std::max<std::size_t>(stack_size, PTHREAD_STACK_MIN);
  size = (size + page - 1) / page * page;
  pthread_attr_setstacksize(&attributes, size);
  int failure = pthread_create(&state->handle, &attributes, thread_main, share.get());
  pthread_attr_destroy(&attributes);
  if (failure != 0) return std::unexpected(make_error("pthread_create", failure));
  (void)share.release();
  state->joinable = true;
  return Thread(std::move(state));
}

unsigned long long current_thread_id() {
  return static_cast<unsigned long long>(::syscall(SYS_gettid));
}

std::optional<std::size_t> available_parallelism() {
  cpu_set_t set;
  CPU_ZERO(&set);
  if (sched_getaffinity(0, sizeof set, &set) == 0) {
    int count = CPU_COUNT(&set);
    if (count > 0) return static_cast<std::size_t>(count);
  }
  long online = ::sysconf(_SC_NPROCESSORS_ONLN);
  if (online > 0) return static_cast<std::size_t>(online);
  return std::nullopt;
}

}  // namespace platform
