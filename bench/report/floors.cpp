/*
 * Measures lower bounds in this process for the report to set beside the harness: threads created
 * and joined without it, children spawned with and without the process layer, and a child's output
 * read into memory sized ahead. Each function times its own loop on the steady clock and returns
 * seconds, divided by the number of cases or children where there are several. They share no
 * state, so they can be called in any order, but those counts must be above zero.
 */
#include "bench/report/floors.hpp"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <deque>
#include <memory>
#include <string>

#include "bridle/harness/execution/result_queue.hpp"
#include "bridle/platform/memory.hpp"
#include "bridle/platform/process.hpp"
#include "bridle/platform/thread.hpp"

extern char** environ;

namespace bench {
namespace {

using Clock = std::chrono::steady_clock;

double seconds_since(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

}  // namespace

// Keeps a window of threads, joining the oldest before starting another once `in_flight` are
// running, so `in_flight` must be at least 1. A popped result may come from a different thread
// than the one joined; the counts still balance, as each thread pushes once and is matched by one
// pop.
double thread_floor_per_case(std::size_t cases, std::size_t in_flight) {
  auto results = std::make_shared<bridle::ResultQueue>();
  std::deque<bridle::platform::Thread> running;
  const auto start = Clock::now();
  for (std::size_t i = 0; i < cases; ++i) {
    if (running.size() == in_flight) {
      results->pop();
      running.front().join();
      running.pop_front();
    }
    auto thread = bridle::platform::start_thread("case_" + std::to_string(i), 2 << 20,
                                                 [results] { results->push({}); });
    running.push_back(std::move(*thread));
  }
  while (!running.empty()) {
    results->pop();
    running.front().join();
    running.pop_front();
  }
  return seconds_since(start) / static_cast<double>(cases);
}

double spawn_through_process_layer(const char* program, std::size_t children) {
  const auto start = Clock::now();
  for (std::size_t i = 0; i < children; ++i) (void)bridle::platform::run_process({program, {}, {}});
  return seconds_since(start) / static_cast<double>(children);
}

double spawn_bare(const char* program, std::size_t children) {
  const auto start = Clock::now();
  for (std::size_t i = 0; i < children; ++i) {
    // Close-on-exec keeps the pipe ends themselves out of the child; the copies made by dup2 lose
    // that flag and survive as its descriptors 0, 1 and 2.
    std::array<int, 2> in{}, out{}, err{};
    ::pipe2(in.data(), O_CLOEXEC);
    ::pipe2(out.data(), O_CLOEXEC);
    ::pipe2(err.data(), O_CLOEXEC);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, in[0], STDIN_FILENO);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, err[1], STDERR_FILENO);
    std::array<char*, 2> argv{const_cast<char*>(program), nullptr};
    pid_t pid = 0;
    posix_spawn(&pid, program, &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // The write ends must be closed here before reading, or the reads below would never see the
    // end of the output.
    for (int fd : {in[0], in[1], out[1], err[1]}) ::close(fd);
    std::array<char, 4096> sink;
    // Standard output is drained to its end before standard error is looked at, which suits
    // children that write little to the latter.
    while (::read(out[0], sink.data(), sink.size()) > 0) {
    }
    while (::read(err[0], sink.data(), sink.size()) > 0) {
    }
    ::close(out[0]);
    ::close(err[0]);
    int status = 0;
    ::waitpid(pid, &status, 0);
  }
  return seconds_since(start) / static_cast<double>(children);
}

double capture_into_one_buffer(std::size_t bytes) {
  const auto start = Clock::now();
  std::array<int, 2> out{};
  ::pipe2(out.data(), O_CLOEXEC);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
  // Needs a name of its own because `argv` points into it.
  std::string count = std::to_string(bytes);
  std::array<char*, 5> argv{const_cast<char*>("head"), const_cast<char*>("-c"), count.data(),
                            const_cast<char*>("/dev/zero"), nullptr};
  pid_t pid = 0;
  posix_spawn(&pid, "/usr/bin/head", &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  ::close(out[1]);

  constexpr std::size_t kStep = 64 << 20;
  // The memory is left uninitialised, so that backing it happens step by step below. The extra
  // byte gives the last read somewhere to write.
  auto buffer = std::make_unique_for_overwrite<char[]>(bytes + 1);
  std::size_t filled = 0, backed = 0;
  for (;;) {
    // Backs the next 64 MiB only when the previous ones are full, so 1 GiB takes 16 steps.
    if (filled == backed && backed < bytes) {
      std::size_t step = std::min(kStep, bytes - backed);
      bridle::platform::prefault_for_writing(buffer.get() + backed, step);
      backed += step;
    }
    // Once everything is filled, `backed - filled` is 0, and asking for at least one byte lets the
    // read wait for the end of the output.
    ssize_t got = ::read(out[0], buffer.get() + filled, std::max<std::size_t>(1, backed - filled));
    if (got <= 0) break;
    filled += static_cast<std::size_t>(got);
  }
  ::close(out[0]);
  int status = 0;
  ::waitpid(pid, &status, 0);
  return seconds_since(start);
}

}  // namespace bench
