/*
 * Implements the thread operations on Win32 threads. Creation passes the share to thread_main,
 * which hands it to run_started_thread, and keeps the HANDLE as an integer in the state. The
 * handle stays open until a join or a release closes it.
 */
#include <windows.h>

#include <cstdio>

#include "bridle/platform/thread_state.hpp"
#include "bridle/platform/utf16_win32.hpp"

namespace bridle::platform {

namespace {

HANDLE as_handle(std::intptr_t native) { return reinterpret_cast<HANDLE>(native); }

DWORD WINAPI thread_main(void* share) {
  run_started_thread(static_cast<ThreadShare*>(share));
  return 0;
}

}  // namespace

/// SetThreadDescription exists from Windows 10 1607 on; older systems simply
/// keep their threads unnamed.
void name_this_thread(const std::string& name) {
  using SetDescription = HRESULT(WINAPI*)(HANDLE, PCWSTR);
  // Looked up at run time because a direct import would stop the program from loading where the
  // function is absent. The static keeps the answer for later threads.
  static const auto set_description = reinterpret_cast<SetDescription>(reinterpret_cast<void*>(
      GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "SetThreadDescription")));
  if (set_description != nullptr) set_description(GetCurrentThread(), win32::widen(name).c_str());
}

std::expected<void, PlatformError> create_system_thread(Thread::State& state,
                                                        std::size_t stack_size,
                                                        ThreadShare* share) {
  // The flag makes stack_size the reserved address space; without it, the size would be the memory
  // committed at the start.
  HANDLE handle = CreateThread(nullptr, stack_size, thread_main, share,
                               STACK_SIZE_PARAM_IS_A_RESERVATION, nullptr);
  if (handle == nullptr) return std::unexpected(last_error("CreateThread"));
  state.native = reinterpret_cast<std::intptr_t>(handle);
  return {};
}

void join_system_thread(std::intptr_t native) {
  WaitForSingleObject(as_handle(native), INFINITE);
  // The handle value is dead from here on, so Thread::join clears `joinable` to keep the
  // destructor from closing it again.
  CloseHandle(as_handle(native));
}

// A thread runs on when its last handle is closed.
void release_system_thread(std::intptr_t native) { CloseHandle(as_handle(native)); }

unsigned long long current_thread_id() { return GetCurrentThreadId(); }

std::optional<std::size_t> available_parallelism() {
  DWORD_PTR process_mask = 0, system_mask = 0;
  if (GetProcessAffinityMask(GetCurrentProcess(), &process_mask, &system_mask) &&
      process_mask != 0) {
    std::size_t count = 0;
    // Each step clears the lowest set bit, so the loop runs once per allowed processor: 1011
    // becomes 1010, then 1000, then 0, giving 3.
    for (; process_mask != 0; process_mask &= process_mask - 1) ++count;
    return count;
  }
  SYSTEM_INFO info;
  GetSystemInfo(&info);
  if (info.dwNumberOfProcessors > 0) return info.dwNumberOfProcessors;
  return std::nullopt;
}

}  // namespace bridle::platform
