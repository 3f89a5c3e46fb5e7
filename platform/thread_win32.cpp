#include <windows.h>

#include <cstdio>

#include "platform/thread.hpp"
#include "platform/utf16_win32.hpp"

namespace platform {

struct Thread::State {
  std::function<void()> body;
  bool ended_by_exception = false;
  HANDLE handle = nullptr;
};

namespace {

DWORD WINAPI thread_main(void* raw) {
  // The thread owns a share of its state, so that it outlives a handle that
  // was dropped without a join.
  std::unique_ptr<std::shared_ptr<Thread::State>> owned(
      static_cast<std::shared_ptr<Thread::State>*>(raw));
  Thread::State* state = owned->get();
  try {
    state->body();
  } catch (...) {
    state->ended_by_exception = true;
  }
  return 0;
}

/// SetThreadDescription exists from Windows 10 1607 on; older systems simply
/// keep their threads unnamed.
void name_thread(HANDLE thread, const std::string& name) {
  using SetDescription = HRESULT(WINAPI*)(HANDLE, PCWSTR);
  static const auto set_description = reinterpret_cast<SetDescription>(reinterpret_cast<void*>(
      GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "SetThreadDescription")));
  if (set_description != nullptr) set_description(thread, win32::widen(name).c_str());
}

}  // namespace

Thread::Thread(std::shared_ptr<State> state) : state_(std::move(state)) {}
Thread::Thread(Thread&&) noexcept = default;
Thread& Thread::operator=(Thread&&) noexcept = default;
Thread::~Thread() {
  if (state_ && state_->handle != nullptr) CloseHandle(state_->handle);
}

bool Thread::join() {
  if (state_ && state_->handle != nullptr) {
    WaitForSingleObject(state_->handle, INFINITE);
    CloseHandle(state_->handle);
    state_->handle = nullptr;
  }
  return state_ && state_->ended_by_exception;
}

std::expected<Thread, PlatformError> start_thread(const std::string& name, std::size_t stack_size,
                                                  std::function<void()> body) {
  auto state = std::make_shared<Thread::State>();
  auto share = std::make_unique<std::shared_ptr<Thread::State>>(state);
  state->body = std::move(body);
  state->handle = CreateThread(nullptr, stack_size, thread_main, share.get(),
                               STACK_SIZE_PARAM_IS_A_RESERVATION, nullptr);
  if (state->handle == nullptr) return std::unexpected(last_error("CreateThread"));
  (void)share.release();
  name_thread(state->handle, name);
  return Thread(std::move(state));
}

unsigned long long current_thread_id() { return GetCurrentThreadId(); }

std::optional<std::size_t> available_parallelism() {
  DWORD_PTR process_mask = 0, system_mask = 0;
  if (GetProcessAffinityMask(GetCurrentProcess(), &process_mask, &system_mask) &&
      process_mask != 0) {
    std::size_t count = 0;
    for (; process_mask != 0; process_mask &= process_mask - 1) ++count;
    return count;
  }
  SYSTEM_INFO info;
  GetSystemInfo(&info);
  if (info.dwNumberOfProcessors > 0) return info.dwNumberOfProcessors;
  return std::nullopt;
}

}  // namespace platform
