#include "bridle/harness/worker.hpp"

#include <charconv>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <mutex>
#include <thread>
#include <unordered_map>

#include "bridle/harness/case_runner.hpp"
#include "bridle/harness/environment.hpp"
#include "bridle/harness/worker_journal.hpp"
#include "bridle/harness/worker_protocol.hpp"
#include "bridle/platform/environment.hpp"
#include "bridle/platform/terminal.hpp"
#include "bridle/platform/worker_process.hpp"

namespace harness {
namespace {

/// A case started here and not yet sent back.
struct Started {
  std::size_t sequence = 0;
  std::optional<platform::Thread> thread;
};

/// How long a report may wait for others to go out with it.
constexpr auto kBatchDelay = std::chrono::milliseconds(1);

[[noreturn]] void end_worker(int status) {
  std::fflush(nullptr);
  // Cases abandoned by the supervisor may still run; the exit handlers
  // would pull their world away under them.
  std::_Exit(status);
}

}  // namespace

std::optional<WorkerRole> take_worker_role() {
  // As bytes: the journal's path is whatever the temporary folder's is.
  const char* raw = std::getenv(kWorkerVariable);
  if (raw == nullptr) return std::nullopt;
  std::string value = raw;
  platform::set_environment_variable(kWorkerVariable, std::nullopt);
  WorkerRole role;
  auto space = value.find(' ');
  auto [end, error] = std::from_chars(value.data(), value.data() + space, role.supervisor);
  // A worker that took itself for a supervisor would start workers without end.
  if (space == std::string::npos || error != std::errc() || end != value.data() + space) {
    (void)platform::write_all(platform::StdStream::error, "error: " + std::string(kWorkerVariable) +
                                                              " is not as set by a harness\n");
    end_worker(101);
  }
  role.journal = value.substr(space + 1);
  return role;
}

void run_worker(const Settings& settings, CaseTable table, const WorkerRole& role) {
  if (!platform::end_with_parent(role.supervisor)) end_worker(101);
  worker_journal::start(role.journal);

  // The supervisor names cases by their place in selection order, which is
  // the same here: the same program, the same command line.
  const PreparedRun prepared = prepare_run(settings, table);
  std::vector<const CaseDescriptor*> by_sequence(prepared.run_list.size() +
                                                 prepared.benchmark_list.size());
  for (const auto* list : {&prepared.run_list, &prepared.benchmark_list}) {
    for (const RunEntry& entry : *list) by_sequence[entry.sequence] = &entry.descriptor;
  }

  auto shared_settings = std::make_shared<const Settings>(settings);
  auto results = std::make_shared<ResultQueue>();
  platform::WorkerPipes pipes = platform::WorkerPipes::adopt();

  // Filled by the reader thread below; each wake-up of this thread is an
  // empty completed case in the result queue.
  std::mutex commands_lock;
  std::deque<worker_protocol::RunCommand> waiting;
  bool commands_ended = false;
  std::thread reader([&] {
    std::string pending;
    for (;;) {
      auto read = pipes.read_commands();
      if (!read || read->empty()) break;
      pending += *read;
      auto commands = worker_protocol::take_run_commands(pending);
      {
        std::scoped_lock lock(commands_lock);
        waiting.insert(waiting.end(), commands.begin(), commands.end());
      }
      results->push(CompletedCase{});
    }
    {
      std::scoped_lock lock(commands_lock);
      commands_ended = true;
    }
    results->push(CompletedCase{});
  });
  reader.detach();

  std::unordered_map<std::string_view, Started> running;
  std::string batch;
  std::chrono::steady_clock::time_point batch_started;
  for (;;) {
    // Cases start here, as soon as a place is free: the supervisor hands
    // them over ahead, so that no case waits for a message.
    {
      std::scoped_lock lock(commands_lock);
      while (!waiting.empty() && running.size() < waiting.front().workers) {
        std::size_t sequence = waiting.front().sequence;
        waiting.pop_front();
        if (sequence >= by_sequence.size()) end_worker(101);
        const CaseDescriptor& descriptor = *by_sequence[sequence];
        if (batch.empty()) batch_started = std::chrono::steady_clock::now();
        worker_protocol::append_started(batch, sequence);
        Started& entry = running[descriptor.name];
        entry.sequence = sequence;
        entry.thread = start_case(shared_settings, descriptor, results);
      }
      if (commands_ended && waiting.empty() && running.empty()) break;
    }
    std::optional<CompletedCase> completed = results->try_pop();
    if (!completed && !batch.empty()) {
      // Every message wakes the supervisor, which takes a processor from the
      // cases: reports wait a moment for more to join them, unless the
      // supervisor must send more cases soon.
      bool starving;
      {
        std::scoped_lock lock(commands_lock);
        starving = waiting.size() <= running.size();
      }
      if (!starving) completed = results->pop_until(batch_started + kBatchDelay);
      if (!completed) {
        if (!pipes.write_results(batch)) end_worker(101);
        batch.clear();
      }
    }
    if (!completed) completed = results->pop();
    if (completed->descriptor.name.empty()) continue;
    auto found = running.find(completed->descriptor.name);
    std::size_t sequence = found->second.sequence;
    std::optional<platform::Thread> thread = std::move(found->second.thread);
    running.erase(found);
    finish_case(thread, *completed);
    if (batch.empty()) batch_started = std::chrono::steady_clock::now();
    worker_protocol::append_result(batch, sequence, *completed);
  }
  if (!batch.empty() && !pipes.write_results(batch)) end_worker(101);
  end_worker(0);
}

}  // namespace harness
