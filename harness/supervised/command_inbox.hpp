#pragma once

#include <cstddef>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "bridle/harness/execution/result_queue.hpp"
#include "bridle/harness/supervised/start_rule.hpp"
#include "bridle/harness/supervised/worker_protocol.hpp"
#include "bridle/platform/worker_process.hpp"

namespace bridle {

/// The commands the supervisor sent and this worker has not yet started,
/// filled by a reader thread of their own, or by the case loop itself where
/// every case runs on its thread. Each arrival the reader takes in wakes the
/// case loop through the result queue, as an empty completed case.
class CommandInbox {
 public:
  /// `tell_output` answers a request for a running case's output so far, on
  /// the reader's thread: the cases' threads may all be stuck.
  /// `read_by_loop`: no reader thread; the loop calls `read_here`.
  CommandInbox(platform::WorkerPipes& pipes, std::shared_ptr<ResultQueue> wake,
               std::size_t low_water, std::function<void(std::size_t)> tell_output,
               bool read_by_loop);

  /// Waits for what the supervisor sends next, without a reader thread.
  void read_here();

  /// The next cases to start beside the `running` ones, as the start rule
  /// says (`alone` tells which of them run with nothing beside them), and
  /// whether no more will ever come.
  template <class Alone>
  bool take_startable(std::size_t running, Alone alone, std::vector<std::size_t>& to_start) {
    std::scoped_lock lock(lock_);
    while (!waiting_.empty()) {
      const auto& command = waiting_.front();
      const StartStep step =
          next_start({command.case_threads, alone(command.sequence)}, running + to_start.size());
      if (step == StartStep::wait) break;
      to_start.push_back(command.sequence);
      waiting_.pop_front();
      if (step == StartStep::start_alone) break;
    }
    return ended_ && waiting_.empty();
  }

  /// Drops every case waiting to start and every one sent from now on: the
  /// worker starts no more (a --fail-fast run is ending). Once the
  /// supervisor sends no more, `take_startable` says so.
  void refuse_more();
  /// Whether `refuse_more` dropped a case the supervisor had sent.
  bool dropped_any();

  /// Whether no case waits to start.
  bool nothing_waits();

  /// Whether the supervisor must send more cases soon.
  bool starving(std::size_t running);

  /// Whether the supervisor must send more cases soon and has not been
  /// asked since the last ones came: it hands over a case for each result,
  /// so the results it has heard of are what it refills with.
  bool starving_unasked(std::size_t running);

 private:
  /// Takes in what one read brings; false once no more will come.
  bool read_once();

  platform::WorkerPipes& pipes_;
  /// Null where the loop reads for itself.
  std::shared_ptr<ResultQueue> wake_;
  const std::size_t low_water_;
  std::function<void(std::size_t)> tell_output_;
  /// Bytes of a command not yet whole; only the reading thread touches them.
  std::string pending_;
  std::mutex lock_;
  std::deque<worker_protocol::RunCommand> waiting_;
  bool ended_ = false;
  bool asked_ = false;
  bool refusing_ = false;
  bool dropped_ = false;
};

}  // namespace bridle
