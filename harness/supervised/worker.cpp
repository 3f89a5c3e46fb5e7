#include "bridle/harness/supervised/worker.hpp"

#include <algorithm>
#include <charconv>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <mutex>
#include <thread>
#include <unordered_map>
#include <vector>

#include "bridle/harness/execution/capture.hpp"
#include "bridle/harness/execution/case_runner.hpp"
#include "bridle/harness/run/selection.hpp"
#include "bridle/harness/supervised/command_inbox.hpp"
#include "bridle/harness/supervised/start_rule.hpp"
#include "bridle/harness/supervised/worker_journal.hpp"
#include "bridle/harness/supervised/worker_protocol.hpp"
#include "bridle/platform/coarse_clock.hpp"
#include "bridle/platform/coverage.hpp"
#include "bridle/platform/environment.hpp"
#include "bridle/platform/mapped_words.hpp"
#include "bridle/platform/terminal.hpp"
#include "bridle/platform/worker_process.hpp"

namespace bridle {
namespace {

/// A case started here and not yet sent back.
struct RunningCase {
  std::size_t sequence = 0;
  worker_protocol::StartTime started_at;
  std::optional<platform::Thread> thread;
};

/// How long a report may wait for others to go out with it.
constexpr auto kBatchDelay = std::chrono::milliseconds(2);

[[noreturn]] void end_worker(int status) {
  std::fflush(nullptr);
  // What the exit handlers would do that outlives the process: a coverage
  // run's counters.
  platform::write_coverage_counters();
  // Cases abandoned by the supervisor may still run; the exit handlers
  // would pull their world away under them.
  std::_Exit(status);
}

/// Reports on their way to the supervisor. Every message wakes it, and a
/// switch between processes can cost more than a trivial case: a report
/// waits a moment for others to go with it. A thread of its own keeps the
/// time, so that the thread that starts cases never sets a timer per case.
/// That thread starts the first time reports wait while the case loop
/// does not send them itself: a worker whose reports all go at once (a run
/// of a few cases) never starts it, nor waits for it to end.
class ReportBatch {
 public:
  explicit ReportBatch(platform::WorkerPipes& pipes) : pipes_(pipes) {}

  void started(std::size_t sequence, worker_protocol::StartTime at) {
    add([&](std::string& bytes) {
      worker_protocol::append_started(bytes, sequence, at);
      unsent_start_ = sequence;
    });
  }

  /// A case whose start is the last report still waiting is told by its
  /// result alone: the supervisor, which learns of both at once, says it
  /// started as it hears its result.
  void completed(std::size_t sequence, const CompletedCase& completed) {
    add([&](std::string& bytes) {
      if (unsent_start_ == sequence) bytes.resize(bytes.size() - worker_protocol::kStartedSize);
      unsent_start_.reset();
      worker_protocol::append_result(bytes, sequence, completed);
    });
  }

  /// Called before the case loop waits or runs a case itself: sends what
  /// waits when `now`, else leaves it to the timer's thread, which sends it
  /// in time.
  void send_or_keep_time(bool now) {
    std::scoped_lock lock(lock_);
    if (now) {
      send_locked();
      return;
    }
    if (timer_started_ || bytes_.empty()) return;
    timer_started_ = true;
    std::thread([this] { send_when_due(); }).detach();
  }

  /// Sends at once what a case past its deadline has printed: the
  /// supervisor waits for it before it kills this process.
  void output_so_far(std::size_t sequence, std::string_view output) {
    std::scoped_lock lock(lock_);
    worker_protocol::append_output_so_far(bytes_, sequence, output);
    // A pipe a case has closed is no reason to end here: the case, past its
    // deadline, is to be killed with this process, not blamed for its end.
    (void)pipes_.write_results(bytes_);
    bytes_.clear();
    unsent_start_.reset();
  }

  /// Sends what waits, now.
  void send() {
    std::scoped_lock lock(lock_);
    send_locked();
  }

 private:
  template <class Append>
  void add(Append append) {
    std::scoped_lock lock(lock_);
    if (bytes_.empty()) {
      first_ = std::chrono::steady_clock::now();
      pending_.notify_one();
    }
    append(bytes_);
  }

  void send_locked() {
    if (bytes_.empty()) return;
    if (!pipes_.write_results(bytes_)) end_worker(101);
    bytes_.clear();
    unsent_start_.reset();
  }

  [[noreturn]] void send_when_due() {
    std::unique_lock lock(lock_);
    for (;;) {
      pending_.wait(lock, [&] { return !bytes_.empty(); });
      pending_.wait_until(lock, first_ + kBatchDelay, [&] { return bytes_.empty(); });
      send_locked();
    }
  }

  platform::WorkerPipes& pipes_;
  std::mutex lock_;
  std::condition_variable pending_;
  std::string bytes_;
  /// The case whose start is the last report in `bytes_`, if one is.
  std::optional<std::size_t> unsent_start_;
  std::chrono::steady_clock::time_point first_;
  bool timer_started_ = false;
};

/// The worker's side of the start board (see worker_protocol.hpp): words
/// shared with the supervisor that forked it, else a file beside its
/// journal.
class StartBoard {
 public:
  StartBoard(const std::filesystem::path& journal, std::size_t cases, platform::MappedWords* shared)
      : own_(shared != nullptr ? std::nullopt : own_board(journal, cases)),
        words_(shared != nullptr ? shared
               : own_            ? &*own_
                                 : nullptr) {}

  void started(std::size_t sequence, worker_protocol::StartTime at) { mark(sequence, {at, false}); }
  void ended(std::size_t sequence, worker_protocol::StartTime started_at) {
    mark(sequence, {started_at, true});
  }

 private:
  void mark(std::size_t sequence, worker_protocol::BoardEntry entry) {
    if (words_ != nullptr) words_->store(sequence, worker_protocol::board_word(entry));
  }

  // Without a board the supervisor still has the start records; only what
  // they lose is lost.
  static std::optional<platform::MappedWords> own_board(const std::filesystem::path& journal,
                                                        std::size_t cases) {
    auto made = platform::MappedWords::create(worker_protocol::board_path(journal), cases);
    if (!made) return std::nullopt;
    return std::move(*made);
  }

  std::optional<platform::MappedWords> own_;
  platform::MappedWords* words_;
};

// A worker that took itself for a supervisor would start workers without end.
[[noreturn]] void report_bad_mark() {
  (void)platform::write_all(platform::StdStream::error, "error: " + std::string(kWorkerVariable) +
                                                            " is not as set by a harness\n");
  end_worker(101);
}

}  // namespace

std::optional<WorkerRole> take_worker_role(const HarnessEnvironment& environment) {
  std::optional<std::string> found = environment.bytes(Variable::worker);
  if (!found) return std::nullopt;
  std::string value = std::move(*found);
  platform::set_environment_variable(std::string(kWorkerVariable), std::nullopt);
  WorkerRole role;
  const std::size_t space = std::min(value.find(' '), value.size());
  auto [end, error] = std::from_chars(value.data(), value.data() + space, role.supervisor);
  if (space == value.size() || error != std::errc() || end != value.data() + space) {
    report_bad_mark();
  }
  role.journal = value.substr(space + 1);
  return role;
}

namespace {

/// The descriptors of the run's cases by their place in selection order,
/// which is how the supervisor names them: the same program and command
/// line select alike here. They point into `prepared`.
std::vector<const CaseDescriptor*> cases_by_sequence(const PreparedRun& prepared) {
  std::vector<const CaseDescriptor*> by_sequence(prepared.case_count());
  for (const auto* list : {&prepared.run_list, &prepared.benchmark_list}) {
    for (const RunEntry& entry : *list) by_sequence[entry.sequence] = entry.descriptor;
  }
  return by_sequence;
}

/// How few cases may wait to start before the supervisor is asked for more.
constexpr std::size_t kLowWater = 8;
/// The same for cases run one after another on the worker's thread, of
/// which the supervisor hands over more at a time (a quarter of them):
/// they finish faster than a request for more travels.
constexpr std::size_t kLowWaterOnThisThread = 256;

/// Starts the cases the supervisor names as places free up, and sends each
/// start and result back.
class CaseLoop {
 public:
  CaseLoop(const Settings& settings, const CaseSource& source, const WorkerRole& role,
           const ForkedStart* forked)
      : own_selection_(forked != nullptr && forked->selected != nullptr
                           ? std::nullopt
                           : std::optional(prepare_run(settings, source.cases()))),
        prepared_(own_selection_ ? *own_selection_ : *forked->selected),
        by_sequence_(cases_by_sequence(prepared_)),
        board_(role.journal, by_sequence_.size(), forked != nullptr ? forked->board : nullptr),
        settings_(std::make_shared<const Settings>(settings)),
        source_(source),
        sharing_(source.sharing()),
        // Both live as long as the process: their threads are never stopped.
        pipes_(*new platform::WorkerPipes(platform::WorkerPipes::adopt())),
        reports_(*new ReportBatch(pipes_)),
        inbox_(*new CommandInbox(
            pipes_, results_,
            written_for_a_serial_runner(sharing_) ? kLowWaterOnThisThread : kLowWater,
            [this](std::size_t sequence) {
              if (sequence >= by_sequence_.size()) end_worker(101);
              reports_.output_so_far(sequence, output_so_far_of(by_sequence_[sequence]->name));
            },
            reads_commands_itself(settings, sharing_))) {}

  /// Runs cases until the supervisor sends no more and every one is back.
  void run() {
    std::vector<std::size_t> to_start;
    for (;;) {
      // Cases start here, as soon as a place is free: the supervisor hands
      // them over ahead, so that no case waits for a message. Taken under
      // the lock, started outside it: the reader need not wait for a thread.
      to_start.clear();
      const bool no_more = inbox_.take_startable(
          running_.size(),
          [this](std::size_t sequence) {
            return sequence < by_sequence_.size() && runs_alone(*by_sequence_[sequence]);
          },
          to_start);
      bool ran_here = false;
      for (std::size_t sequence : to_start) ran_here = start(sequence) || ran_here;
      if (no_more && running_.empty()) break;
      if (running_.empty() && inbox_.dropped_any()) wait_to_be_ended();
      // A case run on this thread is back already: the next may start.
      if (!ran_here) {
        if (reads_commands_itself(*settings_, sharing_)) {
          // Nothing runs and nothing waits: the supervisor hears what is
          // back, and what it sends next is waited for here.
          reports_.send();
          inbox_.read_here();
          continue;
        }
        std::optional<CompletedCase> completed = results_->try_pop();
        if (!completed) {
          // The supervisor must send more cases soon: it hears now.
          reports_.send_or_keep_time(inbox_.starving(running_.size()));
          completed = results_->pop();
        }
        if (completed->descriptor != nullptr) finish(std::move(*completed));
      }
      // Cases run here one after another may outrun the batch's wait: the
      // supervisor hears once few are left to start, and again once it has
      // sent more.
      if (written_for_a_serial_runner(sharing_) && inbox_.starving_unasked(running_.size())) {
        reports_.send();
      }
    }
    reports_.send();
  }

 private:
  /// Starts the case, on a thread of its own or, when it runs alone, here:
  /// says whether it ran here and is back.
  bool start(std::size_t sequence) {
    if (sequence >= by_sequence_.size()) end_worker(101);
    const CaseDescriptor& descriptor = *by_sequence_[sequence];
    // A start time matters only for a deadline, which is seconds away; with
    // none, the coarse clock spares a precise read per case.
    const auto now =
        settings_->case_timeout ? std::chrono::steady_clock::now() : platform::coarse_steady_now();
    board_.started(sequence, now);
    reports_.started(sequence, now);
    if (runs_alone(descriptor)) {
      // The case holds this thread: what waits goes now when no case waits
      // behind it (the run's last, or its only one), else when the timer
      // says.
      reports_.send_or_keep_time(inbox_.nothing_waits());
      CompletedCase completed = run_case_here(*settings_, descriptor);
      board_.ended(sequence, now);
      reports_.completed(sequence, completed);
      after(completed);
      return true;
    }
    RunningCase& entry = running_[descriptor.name];
    entry.sequence = sequence;
    entry.started_at = now;
    entry.thread = start_case(settings_, descriptor, results_);
    return false;
  }

  /// Where every case runs on this thread, this thread reads the commands
  /// too, between cases: a reader thread would only be woken by each
  /// command the supervisor sends, and take the processor from it. Under a
  /// time limit a reader must answer the supervisor while a case is stuck.
  static bool reads_commands_itself(const Settings& settings, ProcessSharing sharing) {
    return written_for_a_serial_runner(sharing) && !some_may_share_a_process(sharing) &&
           !settings.case_timeout;
  }

  /// Cases of a suite written for a serial runner run one after another on
  /// this thread, as a serial runner runs them, with nothing beside them,
  /// but those their source lets share the process.
  bool runs_alone(const CaseDescriptor& descriptor) const {
    return bridle::runs_alone(source_, sharing_, descriptor);
  }

  void finish(CompletedCase completed) {
    auto found = running_.find(completed.descriptor->name);
    std::size_t sequence = found->second.sequence;
    auto started_at = found->second.started_at;
    std::optional<platform::Thread> thread = std::move(found->second.thread);
    running_.erase(found);
    finish_case(thread, completed);
    board_.ended(sequence, started_at);
    reports_.completed(sequence, completed);
    after(completed);
  }

  /// Cases were dropped after a failure that ends the run, and the
  /// supervisor, which still counts them as handed over, ends this worker
  /// as it ends the run. Ending of itself first, the worker would look
  /// like one that died with cases in hand.
  [[noreturn]] void wait_to_be_ended() {
    reports_.send();
    for (;;) std::this_thread::sleep_for(std::chrono::hours(1));
  }

  /// A failure that ends a --fail-fast run is the last case to start here;
  /// the supervisor hears of it at once and ends this worker.
  void after(const CompletedCase& completed) {
    if (starts_nothing_after(completed.result.is_failure(), settings_->fail_fast,
                             settings_->repetition.retries > 0)) {
      inbox_.refuse_more();
      reports_.send();
    }
  }

  const std::optional<PreparedRun> own_selection_;
  const PreparedRun& prepared_;
  std::vector<const CaseDescriptor*> by_sequence_;
  StartBoard board_;
  std::shared_ptr<const Settings> settings_;
  const CaseSource& source_;
  const ProcessSharing sharing_;
  std::shared_ptr<ResultQueue> results_ = std::make_shared<ResultQueue>();
  platform::WorkerPipes& pipes_;
  ReportBatch& reports_;
  CommandInbox& inbox_;
  std::unordered_map<std::string_view, RunningCase> running_;
};

/// The worker's own working directory and temporary folder, where the
/// supervisor made them, go as the worker ends: beside the supervisor's
/// reading of its last reports rather than after. The supervisor removes
/// whatever is left.
void remove_private_directories(const std::filesystem::path& journal) {
  const std::filesystem::path work = worker_protocol::work_directory_path(journal);
  std::error_code ignored;
  if (!std::filesystem::is_directory(work, ignored)) return;
  std::filesystem::current_path(journal.parent_path(), ignored);
  std::filesystem::remove_all(work, ignored);
  std::filesystem::remove_all(worker_protocol::temporary_directory_path(journal), ignored);
}

}  // namespace

void run_worker(const Settings& settings, const CaseSource& source, const WorkerRole& role,
                const std::function<bool()>& before_ending, const ForkedStart* forked) {
  if (!platform::end_with_parent(role.supervisor)) {
    (void)platform::write_all(platform::StdStream::error,
                              "error: " + std::string(kWorkerVariable) +
                                  " names a process that did not start this one\n");
    end_worker(101);
  }
  worker_journal::start(role.journal);
  CaseLoop(settings, source, role, forked).run();
  if (before_ending && !before_ending()) end_worker(101);
  remove_private_directories(role.journal);
  end_worker(0);
}

}  // namespace bridle
