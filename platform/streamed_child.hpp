#pragma once

#include <chrono>
#include <expected>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "bridle/platform/platform_error.hpp"
#include "bridle/platform/process.hpp"
#include "bridle/platform/worker_process.hpp"

namespace bridle::platform {

/// A child whose two output streams are read as they arrive, for a caller
/// that must know what the child printed when (a test program whose cases
/// report as they run). Like `run_process`'s child it starts directly, in a
/// process group (a job object on Windows) of its own, with its standard
/// input closed and no other inherited descriptor, and it is registered as
/// work in flight: an interrupt's cleanup kills its whole tree.
///
/// On Windows the exit status is an exit code (`status_means_an_exit` is
/// false): a child that `kill_tree` or `finish` killed ends with code 1.
/// Threads read the pipes there, and `finish` waits for them: a process
/// outside the job that was handed a copy of a pipe keeps it waiting.
class StreamedChild {
 public:
  /// Starts the command in `working_directory` (empty: this process's).
  /// With `one_stream`, its standard error is the pipe of its standard
  /// output, so that what it writes on both arrives in the order it wrote
  /// it (all of it in `Chunk::standard_output`). Fails when it cannot be
  /// started, also once the process has ended its work in flight.
  static std::expected<StreamedChild, PlatformError> start(
      const Command& command, const std::filesystem::path& working_directory, bool one_stream);

  StreamedChild(StreamedChild&&) noexcept;
  StreamedChild& operator=(StreamedChild&&) noexcept;
  /// Kills the child's tree and reaps it, when `finish` has not.
  ~StreamedChild();

  /// What one `read` brought.
  struct Chunk {
    std::string standard_output;
    std::string standard_error;
    /// The child has exited and its streams are closed (or were given up
    /// `kOutputGrace` after its exit, held open by a process it left).
    bool ended = false;
  };
  /// Waits until output arrives, the child ends, or the deadline passes
  /// (then the chunk is empty and not ended). The chunk that tells of the
  /// end may bring the last bytes with it.
  std::expected<Chunk, PlatformError> read(
      std::optional<std::chrono::steady_clock::time_point> deadline);

  /// Kills the child and everything in its group at once.
  void kill_tree() noexcept;
  /// Kills what is left of its group and reaps the child: how it ended.
  ProcessEnd finish();

  struct State;

 private:
  explicit StreamedChild(std::unique_ptr<State> state);
  std::unique_ptr<State> state_;
};

}  // namespace bridle::platform
