// Windows: a pipe cannot be waited for together with a deadline, so each
// output pipe is read on a thread of its own, and a third thread waits for
// the child's exit; they put what they see in an inbox that `read` waits on.
#include <windows.h>

#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

#include "bridle/platform/job_win32.hpp"
#include "bridle/platform/streamed_child.hpp"

namespace bridle::platform {

using Clock = std::chrono::steady_clock;

namespace {

/// What the reading threads have seen and `read` has not yet taken.
struct Inbox {
  std::mutex mutex;
  std::condition_variable changed;
  std::string standard_output;
  std::string standard_error;
  int open_pipes = 0;
  bool exited = false;
  /// When the pipes are given up, once the child has exited.
  Clock::time_point reading_ends;
  std::optional<PlatformError> failure;
};

/// Moves what the pipe brings into `sink` until the pipe closes.
void pour(Handle pipe, Inbox& inbox, std::string Inbox::*sink) {
  char buffer[65536];
  for (;;) {
    DWORD got = 0;
    const bool ok = ReadFile(pipe.get(), buffer, sizeof buffer, &got, nullptr);
    // Taken before the lock, which may change the thread's last error.
    std::optional<PlatformError> failure;
    if (!ok && GetLastError() != ERROR_BROKEN_PIPE) failure = last_error("ReadFile");
    std::lock_guard lock(inbox.mutex);
    if (!ok || got == 0) {
      if (failure) inbox.failure = failure;
      --inbox.open_pipes;
      inbox.changed.notify_all();
      return;
    }
    (inbox.*sink).append(buffer, got);
    inbox.changed.notify_all();
  }
}

void await_exit(HANDLE process, Inbox& inbox) {
  WaitForSingleObject(process, INFINITE);
  std::lock_guard lock(inbox.mutex);
  inbox.exited = true;
  // A process the child left in its job may hold the pipes for ever.
  inbox.reading_ends = Clock::now() + kOutputGrace;
  inbox.changed.notify_all();
}

}  // namespace

struct StreamedChild::State {
  explicit State(Handle job_handle) : job(std::in_place, std::move(job_handle)) {}
  // Reached with running threads when `finish` never ran (a `start` that
  // failed late, a child assigned over): the child dies first, so that its
  // pipes close and the readers end.
  ~State() {
    if (job) TerminateJobObject(job->get(), 1);
    for (auto& thread : threads) {
      if (thread.joinable()) thread.join();
    }
  }

  /// Empty once the child is reaped: no longer work in flight.
  std::optional<RegisteredJob> job;
  Handle process;
  Inbox inbox;
  std::vector<std::thread> threads;
  /// `read` has said the child ended.
  bool end_told = false;
  bool reaped = false;
  ProcessEnd end;
};

std::expected<StreamedChild, PlatformError> StreamedChild::start(
    const Command& command, const std::filesystem::path& working_directory, bool one_stream) {
  auto made_pipes = make_child_pipes();
  if (!made_pipes) return std::unexpected(made_pipes.error());
  auto& [input, output, error] = *made_pipes;
  auto made_job = make_job();
  if (!made_job) return std::unexpected(made_job.error());
  auto state = std::make_unique<State>(std::move(*made_job));

  Command in_directory = command;
  in_directory.working_directory = working_directory;
  HANDLE error_end = one_stream ? output.write_end.get() : error.write_end.get();
  auto started = start_in_job(
      in_directory, {input.read_end.get(), output.write_end.get(), error_end}, *state->job);
  if (!started) return std::unexpected(started.error());
  state->process = std::move(*started);

  // Only the child holds its ends now, so that each pipe closes with it; its
  // standard input is at its end at once.
  input = {};
  output.write_end.reset();
  error.write_end.reset();
  Inbox& inbox = state->inbox;
  inbox.open_pipes = one_stream ? 1 : 2;
  state->threads.emplace_back(pour, std::move(output.read_end), std::ref(inbox),
                              &Inbox::standard_output);
  if (!one_stream) {
    state->threads.emplace_back(pour, std::move(error.read_end), std::ref(inbox),
                                &Inbox::standard_error);
  }
  state->threads.emplace_back(await_exit, state->process.get(), std::ref(inbox));
  return StreamedChild(std::move(state));
}

StreamedChild::StreamedChild(std::unique_ptr<State> state) : state_(std::move(state)) {}
StreamedChild::StreamedChild(StreamedChild&&) noexcept = default;
StreamedChild& StreamedChild::operator=(StreamedChild&&) noexcept = default;

StreamedChild::~StreamedChild() {
  if (state_ && !state_->reaped) (void)finish();
}

std::expected<StreamedChild::Chunk, PlatformError> StreamedChild::read(
    std::optional<Clock::time_point> deadline) {
  State& s = *state_;
  Inbox& inbox = s.inbox;
  Chunk chunk;
  std::unique_lock lock(inbox.mutex);
  while (true) {
    if (s.end_told) {
      chunk.ended = true;
      return chunk;
    }
    if (inbox.failure) return std::unexpected(*std::exchange(inbox.failure, std::nullopt));
    const auto now = Clock::now();
    const bool ended = inbox.exited && (inbox.open_pipes == 0 || now >= inbox.reading_ends);
    if (ended || !inbox.standard_output.empty() || !inbox.standard_error.empty()) {
      chunk.standard_output = std::exchange(inbox.standard_output, {});
      chunk.standard_error = std::exchange(inbox.standard_error, {});
      chunk.ended = s.end_told = ended;
      return chunk;
    }
    if (deadline && now >= *deadline) return chunk;
    std::optional<Clock::time_point> wake = deadline;
    if (inbox.exited && (!wake || inbox.reading_ends < *wake)) wake = inbox.reading_ends;
    if (wake) {
      inbox.changed.wait_until(lock, *wake);
    } else {
      inbox.changed.wait(lock);
    }
  }
}

void StreamedChild::kill_tree() noexcept {
  if (state_ && state_->job) TerminateJobObject(state_->job->get(), 1);
}

ProcessEnd StreamedChild::finish() {
  State& s = *state_;
  if (s.reaped) return s.end;
  // What is left in the job ends now; an exited child keeps its exit code.
  kill_tree();
  WaitForSingleObject(s.process.get(), INFINITE);
  DWORD exit_code = 0;
  if (GetExitCodeProcess(s.process.get(), &exit_code)) {
    s.end.exit_status = static_cast<int>(exit_code);
  }
  s.end.status_means_an_exit = false;
  // The job's processes held the pipes' other ends, so the readers are done.
  for (auto& thread : s.threads) thread.join();
  s.threads.clear();
  s.job.reset();
  s.reaped = true;
  return s.end;
}

}  // namespace bridle::platform
