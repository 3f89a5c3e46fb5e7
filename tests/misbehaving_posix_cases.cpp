// The misbehaving cases that take POSIX calls: a quick exit, a kill from
// outside, a crash while a child runs, writes past the harness.
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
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
