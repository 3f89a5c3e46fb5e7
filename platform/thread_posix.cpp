/*
 * Implements the thread operations on pthreads. Creation passes the share to thread_main, which
 * hands it to run_started_thread, and stores the pthread_t as an integer in the state. That
 * integer later goes to either join or detach, once, since both give up the handle.
 */
#include <limits.h>
#include <pthread.h>
#include <sched.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>

#include "bridle/platform/thread_state.hpp"

namespace bridle::platform {

namespace {

pthread_t as_pthread(std::intptr_t native) { return static_cast<pthread_t>(native); }

void* thread_main(void* share) {
  run_started_thread(static_cast<ThreadShare*>(share));
  return nullptr;
}

}  // namespace

void name_this_thread(const std::string& name) {
  // Linux keeps 15 bytes of a thread's name; the harness keeps the full name.
  pthread_setname_np(pthread_self(), name.substr(0, 15).c_str());
}

std::expected<void, PlatformError> create_system_thread(Thread::State& state,
                                                        std::size_t stack_size,
                                                        ThreadShare* share) {
  pthread_attr_t attributes;
  pthread_attr_init(&attributes);
  std::size_t page = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
  std::size_t size = std::max<std::size_t>(stack_size, PTHREAD_STACK_MIN);
  // Rounds up to whole pages, as some systems refuse other sizes: with 4096-byte pages, 20000
  // becomes 24095 / 4096 * 4096 = 20480.
  size = (size + page - 1) / page * page;
  pthread_attr_setstacksize(&attributes, size);
  pthread_t handle{};
  int failure = pthread_create(&handle, &attributes, thread_main, share);
  pthread_attr_destroy(&attributes);
  // pthread_create returns its error code and does not set errno, so the code is passed on
  // directly.
  if (failure != 0) return std::unexpected(make_error("pthread_create", failure));
  state.native = static_cast<std::intptr_t>(handle);
  return {};
}

void join_system_thread(std::intptr_t native) { pthread_join(as_pthread(native), nullptr); }

void release_system_thread(std::intptr_t native) { pthread_detach(as_pthread(native)); }

unsigned long long current_thread_id() {
  return static_cast<unsigned long long>(::syscall(SYS_gettid));
}

std::optional<std::size_t> available_parallelism() {
  cpu_set_t set;
  CPU_ZERO(&set);
  // The affinity mask can hold fewer processors than are online, for example under taskset. The
  // call fails if the kernel's mask is larger than cpu_set_t; the online count then serves
  // instead.
  if (sched_getaffinity(0, sizeof set, &set) == 0) {
    int count = CPU_COUNT(&set);
    if (count > 0) return static_cast<std::size_t>(count);
  }
  long online = ::sysconf(_SC_NPROCESSORS_ONLN);
  if (online > 0) return static_cast<std::size_t>(online);
  return std::nullopt;
}

}  // namespace bridle::platform
