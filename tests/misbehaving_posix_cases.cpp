// The misbehaving cases that take POSIX calls: a quick exit, a kill from
// outside, a crash while a child runs, writes past the harness, forks,
// an exec, closed descriptors, signals.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>
#include <thread>

#include "bridle/harness/check.hpp"
#include "bridle/harness/registry.hpp"
#include "bridle/platform/process.hpp"
#include "bridle/platform/temp_dir.hpp"

namespace {

volatile int* volatile null_pointer = nullptr;

}  // namespace

BRIDLE_CASE(bad_quick_exit_0) { std::quick_exit(0); }

BRIDLE_CASE(bad_killed_from_outside) { ::kill(::getpid(), SIGKILL); }

// Holds a child process and a temporary directory when it crashes: the
// supervisor must end and remove them. The child marks that it runs; the
// crash waits for the mark.
BRIDLE_CASE(bad_crash_holding_a_child) {
  auto directory = bridle::platform::TempDir::create();
  bridle::check(directory.has_value(), "a temporary directory");
  std::string mark = bridle::platform::path_argument(directory->path() / "child-runs");
  std::thread child([mark] {
    (void)bridle::platform::run_process(
        {"/bin/sh", {"-c", "touch \"$0\"; exec sleep 30", mark}, {}, std::nullopt});
  });
  child.detach();
  while (!std::filesystem::exists(mark)) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  *null_pointer = 3;
}

BRIDLE_CASE(bad_prints_past_the_harness) {
  std::thread helper([] { std::cout << "{\"from\": \"a helper thread\"}\n"; });
  helper.join();
  std::printf("through printf\n");
  std::fflush(stdout);
  (void)::write(1, "straight to descriptor 1\n", 25);
}

// Forks a copy of itself that lingers, as a test server would, holding the
// worker's pipes, and crashes: the run must not wait for the copy.
BRIDLE_CASE(bad_crash_beside_a_forked_child) {
  if (::fork() == 0) {
    ::sleep(600);
    std::_Exit(0);
  }
  *null_pointer = 4;
}

// Becomes a daemon: the worker process exits, and a copy of it goes on.
BRIDLE_CASE(bad_daemon) { bridle::check(::daemon(1, 1) == 0, "daemon failed"); }

// Replaces the worker with a program that outlives any deadline.
BRIDLE_CASE(bad_execs_a_sleeper) { ::execl("/bin/sleep", "sleep", "600", nullptr); }

// Closes every descriptor it did not open, the worker's pipes among them,
// once its start has been told, and hangs.
BRIDLE_CASE(bad_closes_descriptors_and_hangs) {
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  for (int fd = 3; fd < 1024; ++fd) ::close(fd);
  for (;;) std::this_thread::sleep_for(std::chrono::milliseconds(10));
}

// Kills its worker from outside the first time it runs, in a run that
// names a file for it to mark that: an outside kill that does not recur.
// Its name puts it first, with every other case handed over behind it.
BRIDLE_CASE(early_killed_from_outside_once) {
  const char* mark = std::getenv("MISBEHAVING_ONCE_FILE");
  if (mark == nullptr || std::filesystem::exists(mark)) return;
  std::ofstream(mark) << "killed\n";
  std::this_thread::sleep_for(std::chrono::milliseconds(5));
  ::kill(::getpid(), SIGKILL);
}

// A death test written by hand: the child it forks exits with 3, which the
// parent checks; the child's exit is not the worker's.
BRIDLE_CASE(quiet_death_test_by_hand) {
  pid_t child = ::fork();
  if (child == 0) std::exit(3);
  int status = 0;
  ::waitpid(child, &status, 0);
  bridle::check(WIFEXITED(status) && WEXITSTATUS(status) == 3, "the child exited with 3");
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
}

// Crashes once a death test beside it has run its child.
BRIDLE_CASE(bad_crash_after_a_moment) {
  std::this_thread::sleep_for(std::chrono::milliseconds(150));
  *null_pointer = 5;
}

// A check that fails in a forked child ends the child with a failing
// status, and nothing else.
BRIDLE_CASE(quiet_check_fails_in_a_child) {
  pid_t child = ::fork();
  if (child == 0) bridle::check(false, "failed in the child");
  int status = 0;
  ::waitpid(child, &status, 0);
  bridle::check(WIFEXITED(status) && WEXITSTATUS(status) != 0,
                "the child's failed check ends it with a failing status");
}

// Programs a case starts get the signal state of a plain program: nothing
// blocked, a broken pipe not ignored.
BRIDLE_CASE(quiet_children_get_plain_signals) {
  std::string status;
  FILE* child = ::popen("grep -E '^Sig(Blk|Ign)' /proc/self/status", "r");
  bridle::check(child != nullptr, "popen");
  char line[256];
  while (std::fgets(line, sizeof line, child) != nullptr) status += line;
  ::pclose(child);
  bridle::check(status.find("SigBlk:\t0000000000000000\n") != std::string::npos,
                "the child starts with signals blocked: " + status);
  auto ignored = status.substr(status.find("SigIgn:\t") + 8, 16);
  // SIGPIPE is signal 13: bit 12 of the mask.
  bridle::check((std::stoull(ignored, nullptr, 16) & (1ull << 12)) == 0,
                "the child starts with SIGPIPE ignored: " + status);
}

namespace {
volatile sig_atomic_t terminated = 0;
}  // namespace

// A case's own handler for SIGTERM runs when the signal comes.
BRIDLE_CASE(quiet_own_sigterm_handler_runs) {
  struct sigaction own {
  }, previous{};
  own.sa_handler = [](int) { terminated = 1; };
  sigemptyset(&own.sa_mask);
  ::sigaction(SIGTERM, &own, &previous);
  // To this thread: a handler is run where the signal is not blocked.
  ::raise(SIGTERM);
  for (int tries = 0; tries < 200 && terminated == 0; ++tries) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  ::sigaction(SIGTERM, &previous, nullptr);
  bridle::check(terminated == 1, "the case's SIGTERM handler never ran");
}
