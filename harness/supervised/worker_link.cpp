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

std::function<void(const PreparedRun*)>& worker_entry() {
  static std::function<void(const PreparedRun*)> entry;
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

void continue_workers_with(std::function<void(const PreparedRun*)> entry) {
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

std::optional<platform::TempDir> WorkerLink::take_first_folder() {
  std::shared_ptr<platform::TempDir> first = std::exchange(options_.first_folder, nullptr);
  // A moved-from directory has no path: another link took it.
  if (!first || first->path().empty()) return std::nullopt;
  return std::move(*first);
}

WorkerLink::Worker WorkerLink::spawn() {
  std::optional<platform::TempDir> made_ahead = take_first_folder();
  auto folder =
      made_ahead ? std::expected<platform::TempDir, platform::PlatformError>(std::move(*made_ahead))
                 : platform::TempDir::create();
  if (!folder) harness_abort("failed to start a worker process: " + folder.error().message());
  std::filesystem::path journal = folder->path() / "journal";
  platform::WorkerProcess::Options options;
  options.arguments = options_.arguments;
  options.environment = options_.environment;
  options.environment.emplace_back(
      std::string(kWorkerVariable),
      std::to_string(platform::current_process_id()) + " " + platform::path_argument(journal));
  if (options_.private_directories) {
    // Inside the worker's own folder, so that they go with it.
    std::error_code ignored;
    std::filesystem::create_directory(folder->path() / "work", ignored);
    std::filesystem::create_directory(folder->path() / "tmp", ignored);
    options.working_directory = folder->path() / "work";
    options.environment.emplace_back("TEST_TMPDIR",
                                     platform::path_argument(folder->path() / "tmp"));
  }
  options.relay_output = options_.relay_output;
  if (worker_entry()) {
    options.continue_as_worker = [selected = options_.selected] { worker_entry()(selected); };
  }
  auto started = platform::WorkerProcess::start(options);
  if (!started) harness_abort("failed to start a worker process: " + started.error().message());
  return {std::move(*started), std::move(*folder), journal};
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
  if (board == Board::wanted) ending.board = worker_protocol::read_board(worker_->journal);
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
