#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "bridle/harness/case.hpp"
#include "bridle/harness/text/duration.hpp"

namespace bridle {

/// `measured`: a benchmark that passed, with its figures.
enum class ResultKind { ok, failed, failed_with_message, time_limit_exceeded, ignored, measured };

/// What measuring a benchmark found: the median time of one iteration over
/// its samples, the samples' standard deviation, and how many iterations
/// the samples ran in all.
struct Measurement {
  double median_ns = 0;
  double deviation_ns = 0;
  std::uint64_t iterations = 0;
};

/// How one case ended; `message` belongs to `failed_with_message`.
/// `details` are what a front end's case body attached to its result
/// (attach_case_details), for the front end's own report.
struct CaseResult {
  ResultKind kind = ResultKind::ok;
  std::string message;
  std::string details = {};

  bool is_failure() const {
    return kind == ResultKind::failed || kind == ResultKind::failed_with_message ||
           kind == ResultKind::time_limit_exceeded;
  }
};

/// A failed try of a case that then ran again, kept for the reports.
struct FailedTry {
  CaseResult result;
  std::string captured;
};

/// What the case runner hands back for one case.
struct CompletedCase {
  /// The case's descriptor, which outlives the run: the table's, the
  /// prepared run's, or the name a repeated run reports it under.
  const CaseDescriptor* descriptor = nullptr;
  CaseResult result;
  /// Present only when time thresholds exist and the case ran.
  std::optional<Duration> exec_time;
  /// Everything the case printed while capture was on.
  std::string captured;
  /// A measured benchmark's figures.
  std::optional<Measurement> measurement = {};
  /// The case's place in selection order, as its run entry has it: what
  /// the run loop knows a completed case by.
  std::size_t sequence = 0;
  /// How many times the case ran for this result: more than once when it
  /// failed and ran again.
  std::uint64_t tries = 1;
  /// The failed tries before the last, oldest first.
  std::vector<FailedTry> failed_tries = {};
  /// It passed only on a retry.
  bool flaky = false;
};

/// A case and its captured output, as the results sections list them.
struct CaseOutput {
  CaseDescriptor descriptor;
  std::string output;
};

/// A case that passed only on a retry, with its failed tries, oldest first.
struct FlakyCase {
  CaseDescriptor descriptor;
  std::vector<FailedTry> failed_tries;
};

/// The counts and lists of one run, owned by the run loop.
struct RunState {
  std::size_t total = 0;
  std::size_t filtered_out = 0;
  std::size_t passed = 0;
  std::size_t failed = 0;
  std::size_t ignored = 0;
  std::size_t measured = 0;
  /// Cases that passed only on a retry (counted as passed, or as failed when
  /// flaky cases fail).
  std::size_t flaky = 0;
  /// The most tries a case takes; above 1, the reports tell tries and flaky
  /// cases.
  std::uint64_t most_tries = 1;
  std::optional<Duration> run_time;
  /// Kept only when `show_output` asks for them.
  std::vector<CaseOutput> successes;
  std::vector<CaseOutput> failures;
  std::vector<CaseOutput> time_limit_failures;
  std::vector<CaseOutput> ignored_cases;
  /// Why each flaky case failed before it passed.
  std::vector<FlakyCase> flaky_cases;
};

/// Counts a reported case into the run state and keeps its output in the
/// list its result belongs to (a success's only when `keep_successes`, for
/// --show-output); a harness message is appended to the output as "note: "
/// and the message. A flaky case's failed tries are kept too.
void account(RunState& state, CompletedCase completed, bool keep_successes);

}  // namespace bridle
