#include <windows.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <thread>

#include "bridle/platform/handle_win32.hpp"
#include "bridle/platform/in_flight.hpp"
#include "bridle/platform/job_win32.hpp"
#include "bridle/platform/output_collector.hpp"
#include "bridle/platform/process.hpp"
#include "bridle/platform/spawn_win32.hpp"
#include "bridle/platform/utf16_win32.hpp"

namespace bridle::platform {
namespace {

/// Reads a pipe to its end on a thread of its own.
class PipeReader {
 public:
  explicit PipeReader(Handle pipe) : pipe_(std::move(pipe)), thread_([this] { read_all(); }) {}
  PipeReader(const PipeReader&) = delete;
  PipeReader& operator=(const PipeReader&) = delete;
  ~PipeReader() {
    if (thread_.joinable()) thread_.join();
  }

  /// Whether the pipe reached its end by `deadline`.
  bool ended_by(std::chrono::steady_clock::time_point deadline) {
    std::unique_lock lock(mutex_);
    return ended_changed_.wait_until(lock, deadline, [this] { return ended_; });
  }

  /// Waits for the end of the pipe.
  std::expected<std::string, PlatformError> finish() {
    thread_.join();
    if (failure_) return std::unexpected(*failure_);
    return bytes_.take();
  }

 private:
  void read_all() {
    read_to_end();
    std::lock_guard lock(mutex_);
    ended_ = true;
    ended_changed_.notify_all();
  }

  void read_to_end() {
    for (;;) {
      std::span<char> space = bytes_.space();
      DWORD room = static_cast<DWORD>(std::min<std::size_t>(space.size(), 1u << 30));
      DWORD got = 0;
      if (!ReadFile(pipe_.get(), space.data(), room, &got, nullptr)) {
        if (GetLastError() != ERROR_BROKEN_PIPE) failure_ = last_error("ReadFile");
        return;
      }
      if (got == 0) return;
      bytes_.commit(got);
    }
  }

  Handle pipe_;
  OutputCollector bytes_;
  std::optional<PlatformError> failure_;
  std::mutex mutex_;
  std::condition_variable ended_changed_;
  bool ended_ = false;
  std::thread thread_;
};

}  // namespace

std::expected<ProcessOutput, PlatformError> run_process(const Command& command) {
  using Clock = std::chrono::steady_clock;
  auto made_pipes = make_child_pipes();
  if (!made_pipes) return std::unexpected(made_pipes.error());
  auto& [input, output, error] = *made_pipes;
  auto made_job = make_job();
  if (!made_job) return std::unexpected(made_job.error());
  RegisteredJob job(std::move(*made_job));
  auto started = start_in_job(
      command, {input.read_end.get(), output.write_end.get(), error.write_end.get()}, job);
  if (!started) return std::unexpected(started.error());
  Handle process_handle = std::move(*started);

  input.read_end.reset();
  output.write_end.reset();
  error.write_end.reset();
  PipeReader out_reader(std::move(output.read_end));
  PipeReader err_reader(std::move(error.read_end));
  input.write_end.reset();

  bool timed_out = false;
  DWORD limit = command.time_limit ? static_cast<DWORD>(command.time_limit->count()) : INFINITE;
  if (WaitForSingleObject(process_handle.get(), limit) == WAIT_TIMEOUT) {
    timed_out = true;
    TerminateJobObject(job.get(), 1);
    WaitForSingleObject(process_handle.get(), INFINITE);
  }
  // The pipes are read for the grace period at most; then what the child
  // started and left holding them ends with the job.
  const auto reading_ends = Clock::now() + kOutputGrace;
  out_reader.ended_by(reading_ends);
  err_reader.ended_by(reading_ends);
  TerminateJobObject(job.get(), 1);
  auto out_bytes = out_reader.finish();
  auto err_bytes = err_reader.finish();
  if (!out_bytes) return std::unexpected(out_bytes.error());
  if (!err_bytes) return std::unexpected(err_bytes.error());
  DWORD exit_code = 0;
  if (!GetExitCodeProcess(process_handle.get(), &exit_code))
    return std::unexpected(last_error("GetExitCodeProcess"));
  return ProcessOutput{timed_out ? -1 : static_cast<int>(exit_code), std::move(*out_bytes),
                       std::move(*err_bytes), timed_out};
}

// Windows cannot replace a process: the command runs as a child with this
// process's standard streams, and its exit code comes back.
std::expected<int, PlatformError> run_in_place_of_this_process(const Command& command) {
  HANDLE own[3] = {GetStdHandle(STD_INPUT_HANDLE), GetStdHandle(STD_OUTPUT_HANDLE),
                   GetStdHandle(STD_ERROR_HANDLE)};
  Handle copies[3];
  for (int i = 0; i < 3; ++i) {
    if (own[i] == nullptr || own[i] == INVALID_HANDLE_VALUE) continue;
    if (!DuplicateHandle(GetCurrentProcess(), own[i], GetCurrentProcess(), copies[i].out(), 0, TRUE,
                         DUPLICATE_SAME_ACCESS)) {
      return std::unexpected(last_error("DuplicateHandle"));
    }
  }
  auto process = start_child({command.program,
                              command.arguments,
                              command.environment,
                              {copies[0].get(), copies[1].get(), copies[2].get()},
                              {}});
  if (!process) return std::unexpected(process.error());
  Handle process_handle(process->hProcess);
  Handle thread_handle(process->hThread);
  WaitForSingleObject(process_handle.get(), INFINITE);
  DWORD exit_code = 0;
  if (!GetExitCodeProcess(process_handle.get(), &exit_code))
    return std::unexpected(last_error("GetExitCodeProcess"));
  return static_cast<int>(exit_code);
}

namespace {

struct StartupInfo {
  int new_mode;
};

}  // namespace

extern "C" int __wgetmainargs(int* argc, wchar_t*** argv, wchar_t*** env, int glob,
                              StartupInfo* info);

bool replaces_process_in_place() { return false; }

std::string path_argument(const std::filesystem::path& path) {
  return win32::narrow(path.native());
}

std::vector<std::string> process_arguments(int, char**) {
  // The C runtime's own splitting of the UTF-16 command line, without the
  // cost of loading shell32 for CommandLineToArgvW.
  int count = 0;
  wchar_t** arguments = nullptr;
  wchar_t** environment = nullptr;
  StartupInfo info{0};
  std::vector<std::string> result;
  if (__wgetmainargs(&count, &arguments, &environment, 0, &info) < 0) return result;
  for (int i = 0; i < count; ++i) result.push_back(win32::narrow(arguments[i]));
  return result;
}

std::expected<std::filesystem::path, PlatformError> current_executable() {
  std::wstring path(MAX_PATH, L'\0');
  for (;;) {
    DWORD length = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
    if (length == 0) return std::unexpected(last_error("GetModuleFileNameW"));
    if (length < path.size()) {
      path.resize(length);
      return std::filesystem::path(path);
    }
    path.resize(path.size() * 2);
  }
}

unsigned long current_process_id() { return GetCurrentProcessId(); }

namespace in_flight {

void kill_tree(ChildTree tree) noexcept { TerminateJobObject(reinterpret_cast<HANDLE>(tree), 1); }

// The tree's job died with the last handle to it, which the ended process
// held; the number is a handle of that process, meaningless here.
void kill_tree_left_by_ended_process(ChildTree) noexcept {}

}  // namespace in_flight

bool process_is_alive(unsigned long pid) {
  if (pid == 0) return false;
  Handle process(OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, static_cast<DWORD>(pid)));
  if (process.get() == nullptr) return GetLastError() == ERROR_ACCESS_DENIED;
  DWORD exit_code = 0;
  return GetExitCodeProcess(process.get(), &exit_code) && exit_code == STILL_ACTIVE;
}

}  // namespace bridle::platform
