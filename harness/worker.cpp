#include "bridle/harness/worker.hpp"

#include <charconv>
#include <cstdio>
#include <cstdlib>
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
  std::mutex started_lock;
  std::unordered_map<std::string_view, Started> started;
  std::size_t started_count = 0;
  bool commands_ended = false;
  platform::WorkerPipes pipes = platform::WorkerPipes::adopt();

  // Commands are read and cases started on a thread of their own, so that
  // this one only waits for results.
  std::thread reader([&] {
    std::string pending;
    for (;;) {
      auto read = pipes.read_commands();
      if (!read || read->empty()) break;
      pending += *read;
      for (std::size_t sequence : worker_protocol::take_run_commands(pending)) {
        if (sequence >= by_sequence.size()) end_worker(101);
        const CaseDescriptor& descriptor = *by_sequence[sequence];
        // Held while starting, so that a result never comes back before its
        // thread is known here.
        std::scoped_lock lock(started_lock);
        ++started_count;
        Started& entry = started[descriptor.name];
        entry.sequence = sequence;
        entry.thread = start_case(shared_settings, descriptor, results);
      }
    }
    std::scoped_lock lock(started_lock);
    commands_ended = true;
    // Wakes the loop below, which sees the end.
    results->push(CompletedCase{});
  });
  reader.detach();

  std::string batch;
  std::size_t sent = 0;
  for (;;) {
    std::optional<CompletedCase> completed = results->try_pop();
    if (!completed) {
      // Nothing more for now: what has come goes out in one write.
      if (!batch.empty()) {
        if (!pipes.write_results(batch)) end_worker(101);
        batch.clear();
      }
      completed = results->pop();
    }
    if (completed->descriptor.name.empty()) {
      std::scoped_lock lock(started_lock);
      if (commands_ended && sent == started_count) break;
      continue;
    }
    std::size_t sequence;
    std::optional<platform::Thread> thread;
    {
      std::scoped_lock lock(started_lock);
      auto found = started.find(completed->descriptor.name);
      sequence = found->second.sequence;
      thread = std::move(found->second.thread);
      started.erase(found);
    }
    finish_case(thread, *completed);
    worker_protocol::append_result(batch, sequence, *completed);
    ++sent;
    std::scoped_lock lock(started_lock);
    if (commands_ended && sent == started_count) break;
  }
  if (!batch.empty() && !pipes.write_results(batch)) end_worker(101);
  end_worker(0);
}

}  // namespace harness
