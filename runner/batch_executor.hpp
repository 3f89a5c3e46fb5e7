#pragma once

#include <functional>
#include <memory>

#include "bridle/harness/run/case_executor.hpp"
#include "runner/batch_process.hpp"
#include "runner/foreign_cases.hpp"

namespace bridle::runner {

/// The engine's executor for cases of other programs: the cases handed over
/// are dealt into batches (`plan_batches`, each a stretch of one program's
/// listing that holds only cases handed over), the longest first, and up to
/// the run's case threads of batch processes run at once. A case starts and
/// ends as its batch's reporter says; a batch process that stops early costs
/// the case it stopped in, and the rest of its batch runs in a new one. A
/// CTest test run whole is a batch of its one case; a batch holds only
/// cases of one own deadline (a test's TIMEOUT), which counts where it is
/// shorter than the run's.
/// Every case is handed over at once (its lookahead is unbounded), so that
/// a round's batches are planned from all of its cases.
struct BatchRunChoices {
  BatchLimits limits;
  /// Each case's time is measured (for the time thresholds or a report file).
  bool timed = false;
  /// The batches start in the order their cases were handed over (a
  /// shuffled run's), rather than the longest first.
  bool in_handed_order = false;
  /// When given, the cases it holds for are dealt into batches of their own,
  /// which start before all others (cases that failed last time).
  std::function<bool(const CaseDescriptor&)> runs_first;
};
std::unique_ptr<CaseExecutor> make_batch_executor(const ForeignCases& cases,
                                                  const BatchRunChoices& choices);

}  // namespace bridle::runner
