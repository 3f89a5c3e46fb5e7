#include "bridle/harness/supervised/worker_link.hpp"

#include <mutex>
#include <utility>

#include "bridle/harness/execution/process_end.hpp"
#include "bridle/harness/supervised/worker.hpp"
#include "bridle/harness/supervised/worker_journal.hpp"
#include "bridle/platform/in_flight.hpp"
#include "bridle/platform/process.hpp"

namespace bridle {
namespace {

/// How long an abandoned worker may take to end its work in flight: a little
/// more than it waits for its cases' threads to end theirs.
constexpr auto kGraceToEnd = std::chrono::seconds(6);

/// Every link's running worker and spare, for an interrupt's cleanup on
/// another thread.
struct ActiveWorkers {
  std::mutex lock;
  std::vector<WorkerLink::Active*> links;
};

std::function<void(const ForkedStart&)>& worker_entry() {
  static std::function<void(const ForkedStart&)> entry;
  return entry;
}

ActiveWorkers& active_workers() {
  static ActiveWorkers* active = new ActiveWorkers;  // used until the process ends
  return *active;
}

/// Ends what a dead worker left: the children it ran and the temporary
/// directories it held.
void clean_up_after(const worker_journal::Reading& reading) {
  for (long long tree : reading.children) {
    platform::in_flight::kill_tree_left_by_ended_process(
        static_cast<platform::in_flight::ChildTree>(tree));
  }
  for (const auto& directory : reading.directories) platform::remove_tree(directory);
}

}  // namespace

void continue_workers_with(std::function<void(const ForkedStart&)> entry) {
  worker_entry() = std::move(entry);
}

WorkerLink::WorkerLink(Options options) : options_(std::move(options)) {
  std::scoped_lock lock(active_workers().lock);
  active_workers().links.push_back(&active_);
}

WorkerLink::~WorkerLink() {
  end_idle();
  drop_spare();
  std::scoped_lock lock(active_workers().lock);
  std::erase(active_workers().links, &active_);
}

std::optional<platform::TempFile> WorkerLink::take_first_journal() {
  std::shared_ptr<platform::TempFile> first = std::exchange(options_.first_journal, nullptr);
  // A moved-from file has no path: another link took it.
  if (!first || first->path().empty()) return std::nullopt;
  return std::move(*first);
}

WorkerLink::WorkerFiles WorkerLink::make_files(bool board_file) {
  auto fail = [](const platform::PlatformError& error) {
    harness_abort("failed to start a worker process: " + error.message());
  };
  std::optional<platform::TempFile> made_ahead = take_first_journal();
  auto journal =
      made_ahead
          ? std::expected<platform::TempFile, platform::PlatformError>(std::move(*made_ahead))
          : platform::TempFile::create();
  if (!journal) fail(journal.error());
  WorkerFiles files{std::move(*journal), std::nullopt, std::nullopt, std::nullopt};
  const std::filesystem::path& path = files.journal.path();
  if (board_file) {
    // Made here, so that the worker opens a file of this process's and
    // nothing put in its place: the names are known once the journal's is.
    auto board = platform::TempFile::create_at(worker_protocol::board_path(path));
    if (!board) fail(board.error());
    files.board = std::move(*board);
  }
  if (options_.private_directories) {
    auto work = platform::TempDir::create_at(worker_protocol::work_directory_path(path));
    if (!work) fail(work.error());
    files.work = std::move(*work);
    auto temporary = platform::TempDir::create_at(worker_protocol::temporary_directory_path(path));
    if (!temporary) fail(temporary.error());
    files.temporary = std::move(*temporary);
  }
  return files;
}

// A forked worker's start board is memory the two processes share: a file
// written through a mapping costs more to remove than the whole run of a
// few cases, on a disk that discards what is freed.
WorkerLink::Worker WorkerLink::spawn() {
  std::optional<platform::MappedWords> shared_board;
  if (worker_entry() && options_.selected != nullptr) {
    if (auto words = platform::MappedWords::create_shared(options_.selected->case_count())) {
      shared_board = std::move(*words);
    }
  }
  WorkerFiles files = make_files(!shared_board);
  std::filesystem::path journal = files.journal.path();
  platform::WorkerProcess::Options options;
  options.arguments = options_.arguments;
  options.environment = options_.environment;
  options.environment.emplace_back(
      std::string(kWorkerVariable),
      std::to_string(platform::current_process_id()) + " " + platform::path_argument(journal));
  if (files.work) {
    options.working_directory = files.work->path();
    options.environment.emplace_back("TEST_TMPDIR",
                                     platform::path_argument(files.temporary->path()));
  }
  options.relay_output = options_.relay_output;
  if (worker_entry()) {
    // The child goes on in this frame's copy, where the board still is.
    options.continue_as_worker =
        [forked = ForkedStart{options_.selected, shared_board ? &*shared_board : nullptr}] {
          worker_entry()(forked);
        };
  }
  auto started = platform::WorkerProcess::start(options);
  if (!started) harness_abort("failed to start a worker process: " + started.error().message());
  return {std::move(*started), std::move(files), std::move(shared_board), journal};
}

// A worker started afresh takes a while to start (the program loaded
// again, its table selected again). Once one has ended early, the next is
// started ahead, idle, so that a run with several crashes waits for that
// once. A forked worker is ready about as soon as the fork returns, and a
// spare would cost a fork more for each crash.
void WorkerLink::send(const std::vector<worker_protocol::RunCommand>& commands) {
  if (commands.empty()) return;
  if (!worker_) {
    worker_.emplace(spare_ ? std::move(*spare_) : spawn());
    spare_.reset();
    if (started_before_ && !worker_entry()) spare_.emplace(spawn());
    started_before_ = true;
    std::scoped_lock lock(active_workers().lock);
    active_.pid = worker_->process.id();
    active_.journal = worker_->journal;
    active_.spare_pid = spare_ ? spare_->process.id() : 0;
  }
  std::string bytes;
  for (const auto& command : commands) worker_protocol::append_run_command(bytes, command);
  // A worker that has died shows as its end.
  (void)worker_->process.send(bytes);
}

std::expected<WorkerLink::Received, platform::PlatformError> WorkerLink::receive(
    std::optional<Clock::time_point> deadline) {
  auto received = worker_->process.receive(deadline);
  if (!received) return std::unexpected(received.error());
  Received got;
  got.output = std::move(received->output);
  got.ended = received->ended;
  got.results_closed = received->results_closed;
  results_pending_ += received->results;
  worker_protocol::take_reports(results_pending_, reports_);
  got.reports = reports_;
  // A case's output was written before its result: it goes first.
  if (!got.reports.empty()) got.output += worker_->process.take_output();
  return got;
}

std::vector<worker_protocol::BoardEntry> WorkerLink::board() const {
  if (worker_->shared_board) return worker_protocol::read_board(*worker_->shared_board);
  return worker_protocol::read_board(worker_->journal);
}

void WorkerLink::kill() { worker_->process.kill(); }

WorkerLink::Ending WorkerLink::reap(Board board) {
  Ending ending;
  ending.death.end = worker_->process.wait();
  worker_journal::Reading reading = worker_journal::read(worker_->journal);
  clean_up_after(reading);
  ending.death.last_words = std::move(reading.last_words);
  ending.death.backtrace = std::move(reading.backtrace);
  if (board == Board::wanted) ending.board = this->board();
  forget_worker();
  return ending;
}

void WorkerLink::let_end() {
  finish_sending();
  if (spare_) spare_->process.close_commands();
}

void WorkerLink::finish_sending() {
  if (!worker_) return;
  worker_->process.close_commands();
  worker_->sending_finished = true;
}

void WorkerLink::end_idle() {
  if (!worker_) return;
  worker_->process.close_commands();
  (void)worker_->process.wait();
  forget_worker();
}

// Asked to end, the worker ends its work in flight itself, as a process
// interrupted would: a child or a directory it is just making is then not
// missed, as it could be by a kill.
void WorkerLink::ask_to_abandon() {
  if (worker_) worker_->process.ask_to_end();
}

void WorkerLink::abandon() {
  if (worker_) {
    worker_->process.end_gracefully(kGraceToEnd);
    (void)reap();
  }
  drop_spare();
}

void WorkerLink::drop_spare() {
  if (!spare_) return;
  spare_->process.close_commands();
  (void)spare_->process.wait();
  spare_.reset();
  std::scoped_lock lock(active_workers().lock);
  active_.spare_pid = 0;
}

void WorkerLink::forget_worker() {
  {
    std::scoped_lock lock(active_workers().lock);
    active_.pid = 0;
  }
  worker_.reset();
  results_pending_.clear();
}

void end_supervised_work() {
  std::scoped_lock lock(active_workers().lock);
  for (const WorkerLink::Active* active : active_workers().links) {
    if (active->pid != 0) {
      platform::end_and_await(active->pid, kGraceToEnd);
      clean_up_after(worker_journal::read(active->journal));
    }
    // The journals' folders are this process's own temporary directories,
    // which its own end of work in flight removes.
    if (active->spare_pid != 0) platform::end_and_await(active->spare_pid, kGraceToEnd);
  }
}

}  // namespace bridle
