// What the hostile programs' cases do, whatever their framework: the same
// bodies under each framework's own spelling.
#pragma once

#ifdef _WIN32
// Windows has its own bodies: an access violation, a child it starts itself.
#include "windows/hostile_cases_win32.hpp"
#else

#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <string>
#include <thread>

namespace hostile {

/// Long enough for the output to arrive while the case still runs, where
/// the reporter writes a file.
inline void linger() { std::this_thread::sleep_for(std::chrono::milliseconds(150)); }

inline void prints_on_both_streams() {
  std::printf("to standard output\n");
  std::fflush(stdout);
  std::fprintf(stderr, "to standard error\n");
  linger();
}

inline void crashes() {
  std::printf("about to crash\n");
  std::fflush(stdout);
  linger();
  ::raise(SIGSEGV);
}

/// With HOSTILE_NOTE set, writes there where it hangs: its process id and
/// its TEST_TMPDIR, for a test that ends the run from outside.
inline void hangs() {
  std::printf("about to hang\n");
  std::fflush(stdout);
  if (const char* note = std::getenv("HOSTILE_NOTE")) {
    const std::string written = std::filesystem::path(note).string() + ".part";
    if (std::FILE* file = std::fopen(written.c_str(), "w")) {
      const char* tmp = std::getenv("TEST_TMPDIR");
      std::fprintf(file, "%d\n%s\n", static_cast<int>(::getpid()), tmp != nullptr ? tmp : "");
      std::fclose(file);
      std::filesystem::rename(written, note);
    }
  }
  std::this_thread::sleep_for(std::chrono::seconds(600));
}

/// Leaves a child that would sleep for ten minutes, and says where the case
/// ran: its child's id, its working directory and its TEST_TMPDIR.
inline void leaves_a_child() {
  const pid_t child = ::fork();
  if (child == 0) {
    ::execl("/bin/sleep", "sleep", "600", static_cast<char*>(nullptr));
    ::_exit(127);
  }
  const char* tmp = std::getenv("TEST_TMPDIR");
  std::printf("child %d\ncwd %s\ntmp %s\n", static_cast<int>(child),
              std::filesystem::current_path().c_str(), tmp != nullptr ? tmp : "");
  std::fflush(stdout);
  linger();
}

/// Noise on standard error whenever the program starts, listings included.
inline const bool noisy = [] {
  std::fprintf(stderr, "noise on standard error\n");
  return true;
}();

}  // namespace hostile

#endif
