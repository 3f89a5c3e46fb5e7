#pragma once

#include <chrono>
#include <cstddef>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "bridle/harness/text/duration.hpp"
#include "bridle/platform/streamed_child.hpp"
#include "runner/batch_reading.hpp"
#include "runner/foreign_cases.hpp"

namespace bridle::runner {

/// What the running of a batch tells as it happens, from the thread that
/// runs it.
class BatchSink {
 public:
  virtual ~BatchSink();
  virtual void started(std::size_t position) = 0;
  /// A case settled, with what its process wrote on both streams between
  /// its start and its end, and its time when the reporter timed it here.
  /// `past_deadline`: the case ran past the case deadline and was ended.
  virtual void settled(const CaseResult& result, std::string captured, std::optional<Duration> time,
                       bool past_deadline) = 0;
  /// What was told since the last flush may be handed on now, together: a
  /// chunk of a reporter's stream tells of hundreds of trivial cases, and a
  /// hand-over each costs more than they do. Called after each chunk.
  virtual void flush() {}
};

/// The batch processes running now, so that a run that ends early ends
/// them: once closed, no more start, and every one still running is killed.
class LiveChildren {
 public:
  /// False once closed: the child must not run.
  bool add(platform::StreamedChild* child);
  void remove(platform::StreamedChild* child);
  void close_and_kill();
  bool closed() const;

 private:
  mutable std::mutex mutex_;
  std::vector<platform::StreamedChild*> children_;
  bool closed_ = false;
};

struct BatchLimits {
  /// A case's deadline (HARNESS_CASE_TIMEOUT), from its start or, while
  /// the reporter has not told of one, from the end of the case before.
  std::optional<std::chrono::nanoseconds> case_timeout;
  /// What set the deadline, as the ending of a case past it names it.
  std::string_view timeout_name = "HARNESS_CASE_TIMEOUT";
};

/// Runs one process of a batch of `listing` (the program's listing, where
/// the cases that are not to run are marked so) in a temporary directory of
/// its own (its working directory, its TEST_TMPDIR and the report file),
/// reading the reporter as it streams. Returns what is left of the batch
/// when the process stopped early; every case it settled went to `sink`.
BatchReading run_batch_process(const ForeignProgram& program, std::span<const ListedCase> listing,
                               BatchRange range, const BatchLimits& limits, BatchSink& sink,
                               LiveChildren& live);

/// Whether a process whose every case has settled still ended badly: a
/// signal its last case's failure does not explain (a framework that reports
/// a crash as the case's failure, then dies of it), or an exit status other
/// than 0 while none of its cases failed (a framework's status counts its
/// failures).
bool ended_badly(const platform::ProcessEnd& end, bool any_case_failed, bool last_case_failed);

/// How a batch process that stopped early ended, for the case it stopped in.
std::string ending_text(const platform::ProcessEnd& end, bool past_deadline,
                        const BatchLimits& limits);

/// Variables of test runners that a batch process must not follow: the run
/// is sharded and reported here, once, not again by each process.
const std::vector<std::pair<std::string, std::string>>& neutral_runner_variables();

}  // namespace bridle::runner
