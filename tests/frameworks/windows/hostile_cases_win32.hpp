// What the Windows hostile programs' cases do, whatever their framework: the
// bodies of ../hostile_cases.hpp as a Windows program has them, a crash being
// an access violation and a child one that the program starts of itself.
#pragma once

#include <windows.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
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

/// A write through a null pointer: the process ends with an access violation
/// unless the framework catches it first.
inline void crashes() {
  std::printf("about to crash\n");
  std::fflush(stdout);
  linger();
  *static_cast<volatile int*>(nullptr) = 1;
}

inline void hangs() {
  std::printf("about to hang\n");
  std::fflush(stdout);
  std::this_thread::sleep_for(std::chrono::seconds(600));
}

/// A copy of the program that only sleeps, started with HOSTILE_SLEEPER set:
/// the run must end it with the case's process.
inline void leaves_a_child() {
  wchar_t self[MAX_PATH];
  if (GetModuleFileNameW(nullptr, self, MAX_PATH) == 0) std::abort();
  SetEnvironmentVariableW(L"HOSTILE_SLEEPER", L"1");
  std::wstring line = L"\"" + std::wstring(self) + L"\"";
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION started{};
  if (!CreateProcessW(self, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                      &started))
    std::abort();
  SetEnvironmentVariableW(L"HOSTILE_SLEEPER", nullptr);
  std::printf("child %lu\n", static_cast<unsigned long>(started.dwProcessId));
  std::fflush(stdout);
  CloseHandle(started.hThread);
  CloseHandle(started.hProcess);
  linger();
}

/// The sleeping copy never reaches the framework's main.
inline const bool sleeper = [] {
  if (std::getenv("HOSTILE_SLEEPER") != nullptr) {
    std::this_thread::sleep_for(std::chrono::seconds(600));
    std::_Exit(0);
  }
  return true;
}();

/// Noise on standard error whenever the program starts, listings included.
inline const bool noisy = [] {
  std::fprintf(stderr, "noise on standard error\n");
  return true;
}();

}  // namespace hostile
