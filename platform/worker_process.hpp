#pragma once

#include <chrono>
#include <expected>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "bridle/platform/platform_error.hpp"

namespace bridle::platform {

/// How a process ended: its exit status, or the signal that killed it.
struct ProcessEnd {
  std::optional<int> exit_status;
  /// The signal that ended it (POSIX); 0 when it exited.
  int signal = 0;
  /// Whether an exit status means that the process exited: so on POSIX. On
  /// Windows a crash or a kill also leaves an exit code, and only what the
  /// process said before it ended tells how.
  bool status_means_an_exit = true;
};

/// A copy of this very program, started to run cases for the process that
/// started it, which reports them. Commands go down one pipe, results come up
/// another; with `relay_output` the worker's standard output comes up a third.
class WorkerProcess {
 public:
  struct Options {
    std::vector<std::string> arguments;
    /// Set on top of the inherited environment.
    std::vector<std::pair<std::string, std::string>> environment;
    /// Where the worker starts; empty: where this process is.
    std::filesystem::path working_directory;
    /// Standard output of the worker on a pipe read through `receive`;
    /// otherwise it is this process's standard error, so that nothing a case
    /// writes past the harness lands in the report.
    bool relay_output = false;
    /// When set, the worker is this process forked rather than the program
    /// started again (only where `can_fork_workers()` said so), and calls
    /// this in place of `main`, with the pipes, working directory,
    /// environment and signal state a started worker would have. It must
    /// not return.
    std::function<void()> continue_as_worker;
  };

  /// Whether workers can be started here.
  static bool supported();
  /// Whether a worker can be this process forked, which skips loading the
  /// program and building its tables again: not where the platform has no
  /// fork, nor under the thread checker, nor once the program has started
  /// threads, which a forked copy would lack. Asked before the harness
  /// starts any thread of its own.
  static bool can_fork_workers();

  /// Whether workers would be this process forked, but for the threads the
  /// program has started: false where they never are.
  static bool threads_prevent_forks();

  /// Starts the worker; it dies with this process.
  static std::expected<WorkerProcess, PlatformError> start(const Options& options);

  WorkerProcess(WorkerProcess&&) noexcept;
  WorkerProcess& operator=(WorkerProcess&&) noexcept;
  /// Kills and reaps a worker still running.
  ~WorkerProcess();

  /// Writes every byte to the command pipe. Fails once the worker has gone.
  std::expected<void, PlatformError> send(std::string_view bytes);
  /// No more commands: the worker ends once its cases are done.
  void close_commands();

  /// What arrived by one `receive`.
  struct Received {
    std::string results;
    std::string output;
    /// The worker process has ended: what it wrote before its end is in
    /// this or an earlier `results`. Children it left may still hold its
    /// pipes; they are not waited for.
    bool ended = false;
    /// The result pipe has reached its end while the worker may still run:
    /// it replaced its image or closed its descriptors, and will report
    /// nothing more.
    bool results_closed = false;
  };
  /// Waits until results or relayed output arrive, the result pipe closes,
  /// the worker ends, or the deadline passes (then nothing arrived).
  std::expected<Received, PlatformError> receive(
      std::optional<std::chrono::steady_clock::time_point> deadline);
  /// Relayed output that has arrived by now, without waiting.
  std::string take_output();

  /// The worker's process id.
  unsigned long id() const;
  /// Kills the worker at once.
  void kill() noexcept;
  /// Asks the worker to end (SIGTERM; on Windows it is killed), without
  /// waiting: several workers asked one after another end side by side.
  void ask_to_end() noexcept;
  /// Asks the worker to end as `ask_to_end` does (again, when it was asked
  /// already) and waits up to `grace` for it to die, then kills it and
  /// waits. It is not reaped.
  void end_gracefully(std::chrono::milliseconds grace) noexcept;
  /// Waits for the worker to end and reaps it.
  ProcessEnd wait();

  struct State;

 private:
  explicit WorkerProcess(std::unique_ptr<State> state);
  std::unique_ptr<State> state_;
};

/// Asks the process `pid` to end as `end_gracefully` does, and waits until it
/// has died, without reaping it: for a thread other than the one that owns
/// its `WorkerProcess`.
void end_and_await(unsigned long pid, std::chrono::milliseconds grace) noexcept;

/// The worker's side of the pipes, found where the supervisor put them.
class WorkerPipes {
 public:
  /// The pipes of a process started as a worker.
  static WorkerPipes adopt();

  /// Reads what commands have arrived, waiting for some; empty at the end.
  std::expected<std::string, PlatformError> read_commands();
  /// Writes every byte to the result pipe.
  std::expected<void, PlatformError> write_results(std::string_view bytes);

 private:
  WorkerPipes() = default;
};

/// Makes the calling process end when the process `parent` ends; false when
/// `parent` has already gone.
bool end_with_parent(unsigned long parent);

/// Whether a debugger is attached to this process.
bool debugger_attached();

}  // namespace bridle::platform
