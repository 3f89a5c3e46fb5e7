#pragma once

#include <chrono>
#include <expected>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "bridle/harness/run/selection.hpp"
#include "bridle/harness/supervised/worker.hpp"
#include "bridle/harness/supervised/worker_death.hpp"
#include "bridle/harness/supervised/worker_protocol.hpp"
#include "bridle/platform/temp_dir.hpp"
#include "bridle/platform/temp_file.hpp"
#include "bridle/platform/worker_process.hpp"

namespace bridle {

/// The supervisor's link to its worker processes: starts them (and, for
/// workers started afresh rather than forked, a spare once one has ended
/// early), carries commands down and records up, and
/// when a worker ends, reaps it, reads what it left and cleans up after it.
/// It decides nothing about cases.
class WorkerLink {
 public:
  using Clock = std::chrono::steady_clock;

  struct Options {
    /// The program's command line, the program first.
    std::vector<std::string> arguments;
    /// The worker's standard output comes up a pipe (--no-capture).
    bool relay_output = false;
    /// Set in each worker's environment, on top of what it inherits.
    std::vector<std::pair<std::string, std::string>> environment;
    /// Each worker starts in a working directory of its own, with a
    /// temporary folder of its own as TEST_TMPDIR: cases written for a
    /// serial run that use fixed file names then do not meet.
    bool private_directories = false;
    /// A journal already made, for the first worker that starts; links
    /// that share it take it in turn, once.
    std::shared_ptr<platform::TempFile> first_journal;
    /// The run's selection, which a forked worker takes as its own.
    const PreparedRun* selected = nullptr;
  };

  /// The running worker and the spare as an interrupt's cleanup, on another
  /// thread, finds them; a pid of 0 is none.
  struct Active {
    unsigned long pid = 0;
    std::filesystem::path journal;
    unsigned long spare_pid = 0;
  };

  explicit WorkerLink(Options options);
  /// Ends an idle worker and the spare.
  ~WorkerLink();
  WorkerLink(const WorkerLink&) = delete;
  WorkerLink& operator=(const WorkerLink&) = delete;

  /// Whether a worker runs now.
  bool running() const { return worker_.has_value(); }
  /// Sends run commands, starting a worker first when none runs. A worker
  /// that has died shows as its end in `receive`.
  void send(const std::vector<worker_protocol::RunCommand>& commands);

  /// What one wait brought.
  struct Received {
    /// Valid until the next `receive`.
    std::span<worker_protocol::Report> reports;
    /// Relayed output, written before the reports were.
    std::string output;
    bool ended = false;
    bool results_closed = false;
  };
  /// Waits until the worker says something, falls silent or ends, or the
  /// deadline passes.
  std::expected<Received, platform::PlatformError> receive(
      std::optional<Clock::time_point> deadline);
  /// The worker's start board as it stands.
  std::vector<worker_protocol::BoardEntry> board() const;

  /// Kills the worker at once; `reap` follows.
  void kill();
  /// The worker has ended (or was killed): reaps it, reads its journal and
  /// board, ends the children and removes the directories it left. The
  /// board is left unread, empty, when it is not `wanted`: a worker that
  /// ended as asked, with every case back, ran none.
  struct Ending {
    WorkerDeath death;
    std::vector<worker_protocol::BoardEntry> board;
  };
  enum class Board { wanted, not_wanted };
  Ending reap(Board board = Board::wanted);

  /// Tells the worker that no more commands come once it has run what it
  /// was sent: it then ends of itself. Nothing is sent to it after this.
  void finish_sending();
  /// Whether the worker was told that no more comes.
  bool sending_finished() const { return worker_ && worker_->sending_finished; }

  /// Ends the worker, which has nothing in flight, by telling it that no
  /// more comes.
  void end_idle();
  /// Tells the worker (as `finish_sending` does) and the spare, which have
  /// nothing in flight, that no more comes, without waiting for them to end.
  void let_end();
  /// Asks the worker to end its work in flight, as an interrupt would,
  /// without waiting for it: `abandon` follows.
  void ask_to_abandon();
  /// Ends the worker with its work in flight, as an interrupt would, and
  /// the spare.
  void abandon();

 private:
  /// A worker's journal, its start board and its own directories, where it
  /// has them: files and directories beside one another in the temporary
  /// folder, named after the journal, rather than in a directory of their
  /// own, one directory fewer to make and remove for each worker.
  struct WorkerFiles {
    platform::TempFile journal;
    std::optional<platform::TempFile> board;
    std::optional<platform::TempDir> work;
    std::optional<platform::TempDir> temporary;
  };
  struct Worker {
    platform::WorkerProcess process;
    WorkerFiles files;
    /// A forked worker's start board, in place of a file.
    std::optional<platform::MappedWords> shared_board;
    std::filesystem::path journal;
    bool sending_finished = false;
  };
  Worker spawn();
  WorkerFiles make_files(bool board_file);
  /// The journal made ahead, the first time a link of the run asks.
  std::optional<platform::TempFile> take_first_journal();
  void forget_worker();
  void drop_spare();

  Options options_;
  std::optional<Worker> worker_;
  std::optional<Worker> spare_;
  bool started_before_ = false;
  std::string results_pending_;
  /// The reports of the last batch, in storage kept for the next.
  std::vector<worker_protocol::Report> reports_;
  Active active_;
};

/// Kills the running worker and cleans up after it: for an interrupt of the
/// supervising process. Any thread may call it.
void end_supervised_work();

/// What a forked worker runs in place of `main`, given what it takes from its
/// supervisor (the selection, the start board):
/// the worker's part of the program's entry. Once it is set, workers are
/// forked where the platform can, rather than started again.
void continue_workers_with(std::function<void(const ForkedStart&)> entry);

}  // namespace bridle
