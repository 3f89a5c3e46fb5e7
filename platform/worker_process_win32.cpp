#include <windows.h>
// After windows.h, which it needs.
#include <tlhelp32.h>

#include <algorithm>
#include <charconv>
#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <thread>

#include "bridle/platform/handle_win32.hpp"
#include "bridle/platform/process.hpp"
#include "bridle/platform/spawn_win32.hpp"
#include "bridle/platform/worker_process.hpp"
#include "bridle/platform/worker_state_win32.hpp"

namespace bridle::platform {
namespace {

using Clock = std::chrono::steady_clock;

/// Where a worker finds its pipes: the values of the two handles it
/// inherits, commands first. It removes the variable before any case runs.
constexpr wchar_t kPipesVariable[] = L"HARNESS_WORKER_PIPES";

/// Room in each pipe, so that a batch of reports or commands goes in one
/// write.
constexpr DWORD kPipeBuffer = 64 * 1024;

/// How often relayed output is looked for while nothing else arrives: a
/// pipe's waiting bytes can be seen, not waited for, without a thread that
/// reads it, and a thread would take them out of order with the results.
constexpr auto kOutputPoll = std::chrono::milliseconds(5);

/// How long the results a worker wrote just before its end may take to
/// reach the reader.
constexpr auto kLastResults = std::chrono::milliseconds(200);

/// The worker's own ends, found where the supervisor said.
HANDLE worker_commands = nullptr;
HANDLE worker_results = nullptr;

/// A job that kills the worker when the supervisor ends, whatever ends it.
/// What the worker starts stays out of it: those children have jobs of
/// their own, which die with the worker's handles to them.
std::expected<Handle, PlatformError> make_worker_job() {
  Handle job(CreateJobObjectW(nullptr, nullptr));
  if (job.get() == nullptr) return std::unexpected(last_error("CreateJobObjectW"));
  JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits{};
  limits.BasicLimitInformation.LimitFlags =
      JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE | JOB_OBJECT_LIMIT_SILENT_BREAKAWAY_OK;
  if (!SetInformationJobObject(job.get(), JobObjectExtendedLimitInformation, &limits,
                               sizeof limits)) {
    return std::unexpected(last_error("SetInformationJobObject"));
  }
  return job;
}

/// Appends every byte the pipe holds now, without waiting; false once the
/// pipe has ended.
bool read_what_waits(HANDLE pipe, std::string& into) {
  for (;;) {
    DWORD waiting = 0;
    if (!PeekNamedPipe(pipe, nullptr, 0, nullptr, &waiting, nullptr)) return false;
    if (waiting == 0) return true;
    std::size_t before = into.size();
    into.resize(before + waiting);
    DWORD got = 0;
    if (!ReadFile(pipe, into.data() + before, waiting, &got, nullptr)) {
      into.resize(before);
      return false;
    }
    into.resize(before + got);
  }
}

/// The worker as a child to start: this program again, with the pipes'
/// handles in its environment and inherited.
ChildStart worker_child(const WorkerProcess::Options& options,
                        const std::filesystem::path& executable, HANDLE command_end,
                        HANDLE result_end, HANDLE output_end) {
  ChildStart child;
  child.program = executable;
  // The worker's own name for itself comes first, as the command line has it.
  child.arguments.assign(options.arguments.begin() + (options.arguments.empty() ? 0 : 1),
                         options.arguments.end());
  child.environment = options.environment;
  child.working_directory = options.working_directory;
  child.environment.emplace_back(
      "HARNESS_WORKER_PIPES", std::to_string(reinterpret_cast<std::uintptr_t>(command_end)) + " " +
                                  std::to_string(reinterpret_cast<std::uintptr_t>(result_end)));
  // Nothing a case writes past the harness lands in the report: without a
  // relay, its standard output is this process's standard error.
  HANDLE error = GetStdHandle(STD_ERROR_HANDLE);
  child.standard = {GetStdHandle(STD_INPUT_HANDLE), output_end != nullptr ? output_end : error,
                    error};
  child.also_inherited = {command_end, result_end};
  return child;
}

/// The list of inherited handles takes inheritable ones only: the child's
/// standard handles become inheritable copies, held in `copies`, so that
/// this process's own stay as they are.
void inherit_standard_handles(ChildStart& child, Handle (&copies)[3]) {
  for (std::size_t i = 0; i < child.standard.size(); ++i) {
    HANDLE own = child.standard[i];
    if (own == nullptr || own == INVALID_HANDLE_VALUE) continue;
    if (!DuplicateHandle(GetCurrentProcess(), own, GetCurrentProcess(), copies[i].out(), 0, TRUE,
                         DUPLICATE_SAME_ACCESS)) {
      child.standard[i] = nullptr;
      continue;
    }
    child.standard[i] = copies[i].get();
  }
}

}  // namespace

// A process a case started with inherited handles may hold the result
// pipe past the worker's end: the end is known from the process itself.
void WorkerProcess::State::watch_end() {
  WaitForSingleObject(process.get(), INFINITE);
  std::scoped_lock hold(lock);
  process_ended = true;
  arrived.notify_all();
}

void WorkerProcess::State::read_results(Handle pipe) {
  std::string chunk(kPipeBuffer, '\0');
  for (;;) {
    DWORD got = 0;
    bool read = ReadFile(pipe.get(), chunk.data(), static_cast<DWORD>(chunk.size()), &got, nullptr);
    // Taken before the lock, whose taking may reset it: a worker's end
    // would otherwise read as a failure with no error at all.
    const DWORD error = read ? ERROR_SUCCESS : GetLastError();
    std::scoped_lock hold(lock);
    if (!read && error != ERROR_BROKEN_PIPE) {
      failure = make_error("ReadFile", static_cast<int>(error));
    }
    if (!read || got == 0) {
      results_ended = true;
      arrived.notify_all();
      return;
    }
    results.append(chunk, 0, got);
    arrived.notify_all();
  }
}

std::string WorkerProcess::State::take_output() {
  std::string taken;
  if (output.valid() && !read_what_waits(output.get(), taken)) output.reset();
  return taken;
}

bool WorkerProcess::supported() { return true; }

bool WorkerProcess::can_fork_workers() { return false; }

bool WorkerProcess::threads_prevent_forks() { return false; }

std::expected<WorkerProcess, PlatformError> WorkerProcess::start(const Options& options) {
  auto commands = make_pipe(kPipeBuffer);
  if (!commands) return std::unexpected(commands.error());
  auto results = make_pipe(kPipeBuffer);
  if (!results) return std::unexpected(results.error());
  std::optional<Pipe> output;
  if (options.relay_output) {
    auto made = make_pipe(kPipeBuffer);
    if (!made) return std::unexpected(made.error());
    output = std::move(*made);
  }
  auto executable = current_executable();
  if (!executable) return std::unexpected(executable.error());
  auto job = make_worker_job();
  if (!job) return std::unexpected(job.error());

  ChildStart child =
      worker_child(options, *executable, commands->read_end.get(), results->write_end.get(),
                   output ? output->write_end.get() : nullptr);
  Handle copies[3];
  inherit_standard_handles(child, copies);
  for (HANDLE handle : child.also_inherited) {
    if (auto done = make_inheritable(handle); !done) return std::unexpected(done.error());
  }

  auto started = start_child(child);
  if (!started) return std::unexpected(started.error());
  auto state = std::make_unique<State>();
  state->process = Handle(started->hProcess);
  Handle thread(started->hThread);
  state->id = started->dwProcessId;
  // A job this process is in may not allow another; the worker then still
  // ends with this process by its own watch (see `end_with_parent`).
  if (AssignProcessToJobObject(job->get(), state->process.get())) state->job = std::move(*job);
  state->commands = std::move(commands->write_end);
  if (output) state->output = std::move(output->read_end);
  state->reader = std::thread([raw = state.get(), pipe = std::move(results->read_end)]() mutable {
    raw->read_results(std::move(pipe));
  });
  state->end_watch = std::thread([raw = state.get()] { raw->watch_end(); });
  return WorkerProcess(std::move(state));
}

std::expected<WorkerProcess::Received, PlatformError> WorkerProcess::receive(
    std::optional<Clock::time_point> deadline) {
  State& state = *state_;
  Received received;
  for (;;) {
    // Output first: a case's output was written before its result was.
    received.output += state.take_output();
    std::unique_lock hold(state.lock);
    auto results_came = [&] {
      return !state.results.empty() || (state.results_ended && !state.results_ended_told) ||
             state.process_ended;
    };
    if (received.output.empty() && !results_came()) {
      auto until = deadline.value_or(Clock::time_point::max());
      if (state.output.valid()) until = std::min(until, Clock::now() + kOutputPoll);
      if (until == Clock::time_point::max()) {
        state.arrived.wait(hold, results_came);
      } else {
        state.arrived.wait_until(hold, until, results_came);
      }
    }
    if (state.failure) return std::unexpected(*state.failure);
    if (state.process_ended) {
      // What the worker wrote before its end is on its way to the reader,
      // unless a process it started holds the pipe: that is not waited for.
      state.arrived.wait_for(hold, kLastResults, [&] { return state.results_ended; });
      received.ended = true;
    }
    received.results = std::exchange(state.results, {});
    received.results_closed =
        state.results_ended && !state.process_ended && !state.results_ended_told;
    if (received.results_closed) state.results_ended_told = true;
    if (!received.results.empty() || received.ended || received.results_closed ||
        !received.output.empty()) {
      return received;
    }
    if (deadline && Clock::now() >= *deadline) return received;
  }
}

std::string WorkerProcess::take_output() { return state_->take_output(); }

unsigned long WorkerProcess::id() const { return state_->id; }

void WorkerProcess::kill() noexcept {
  if (state_ && !state_->reaped) TerminateProcess(state_->process.get(), 1);
}

// Windows has no request to end that a process can take as a signal: the
// worker is killed. Its children die with their jobs, whose handles it held;
// the directories it held are in its journal.
void WorkerProcess::ask_to_end() noexcept { kill(); }

void WorkerProcess::end_gracefully(std::chrono::milliseconds) noexcept {
  if (!state_ || state_->reaped) return;
  kill();
  WaitForSingleObject(state_->process.get(), INFINITE);
}

void end_and_await(unsigned long pid, std::chrono::milliseconds) noexcept {
  Handle process(OpenProcess(PROCESS_TERMINATE | SYNCHRONIZE, FALSE, static_cast<DWORD>(pid)));
  if (process.get() == nullptr) return;
  TerminateProcess(process.get(), 1);
  WaitForSingleObject(process.get(), INFINITE);
}

ProcessEnd WorkerProcess::wait() {
  WaitForSingleObject(state_->process.get(), INFINITE);
  DWORD code = 0;
  GetExitCodeProcess(state_->process.get(), &code);
  state_->reaped = true;
  // An exit code says nothing sure of how it ended: abort and exit(3) both
  // give 3. The worker's journal tells.
  return {static_cast<int>(code), 0, false};
}

WorkerPipes WorkerPipes::adopt() {
  const wchar_t* value = _wgetenv(kPipesVariable);
  std::wstring pipes = value ? value : L"";
  _wputenv_s(kPipesVariable, L"");
  std::string text(pipes.begin(), pipes.end());
  std::uintptr_t commands = 0;
  std::uintptr_t results = 0;
  auto space = text.find(' ');
  if (space != std::string::npos) {
    std::from_chars(text.data(), text.data() + space, commands);
    std::from_chars(text.data() + space + 1, text.data() + text.size(), results);
  }
  worker_commands = reinterpret_cast<HANDLE>(commands);
  worker_results = reinterpret_cast<HANDLE>(results);
  // A child a case starts must not hold them, or the supervisor would not
  // see the results end when the worker does.
  SetHandleInformation(worker_commands, HANDLE_FLAG_INHERIT, 0);
  SetHandleInformation(worker_results, HANDLE_FLAG_INHERIT, 0);
  return WorkerPipes();
}

std::expected<std::string, PlatformError> WorkerPipes::read_commands() {
  std::string commands(kPipeBuffer, '\0');
  DWORD got = 0;
  if (!ReadFile(worker_commands, commands.data(), static_cast<DWORD>(commands.size()), &got,
                nullptr)) {
    if (GetLastError() == ERROR_BROKEN_PIPE) return std::string();
    return std::unexpected(last_error("ReadFile"));
  }
  commands.resize(got);
  return commands;
}

std::expected<void, PlatformError> WorkerPipes::write_results(std::string_view bytes) {
  return write_every_byte(worker_results, bytes);
}

namespace {

/// The id of the process that started this one, or 0.
DWORD parent_process_id() {
  Handle snapshot(CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0));
  if (!snapshot.valid()) return 0;
  PROCESSENTRY32W entry{};
  entry.dwSize = sizeof entry;
  const DWORD self = GetCurrentProcessId();
  for (bool more = Process32FirstW(snapshot.get(), &entry); more;
       more = Process32NextW(snapshot.get(), &entry)) {
    if (entry.th32ProcessID == self) return entry.th32ParentProcessID;
  }
  return 0;
}

}  // namespace

// The supervisor's job kills this process with it; a watch does the same
// where the job could not be joined.
bool end_with_parent(unsigned long parent) {
  if (parent_process_id() != parent) return false;
  HANDLE process = OpenProcess(SYNCHRONIZE, FALSE, static_cast<DWORD>(parent));
  if (process == nullptr) return false;
  if (WaitForSingleObject(process, 0) != WAIT_TIMEOUT) {
    CloseHandle(process);
    return false;
  }
  std::thread([process] {
    WaitForSingleObject(process, INFINITE);
    TerminateProcess(GetCurrentProcess(), 1);
  }).detach();
  return true;
}

bool debugger_attached() { return ::IsDebuggerPresent() != 0; }

}  // namespace bridle::platform
