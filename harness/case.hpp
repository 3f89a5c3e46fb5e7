#pragma once

#include <expected>
#include <optional>
#include <string>
#include <string_view>

namespace bridle {

/// Where a case comes from; report formats and time limits depend on it.
enum class CaseKind { unit, integration, doc, unknown };

/// Whether a case is expected to abort, and with what text.
struct ShouldPanic {
  enum class Mode { no, yes, yes_with_fragment };
  Mode mode = Mode::no;
  /// A text the abort's failure text must contain, for `yes_with_fragment`.
  std::string_view fragment;
};

/// What a run operation gives back: nothing when the case passed, or a
/// failure text when it returned one instead of aborting.
using Outcome = std::expected<void, std::string>;
using RunOperation = Outcome (*)();

/// One case of a table, fixed when the program is built.
struct CaseDescriptor {
  std::string_view name;
  bool ignore = false;
  std::optional<std::string_view> ignore_reason;
  std::string_view source_path;
  unsigned start_line = 0;
  unsigned start_column = 0;
  unsigned end_line = 0;
  unsigned end_column = 0;
  ShouldPanic should_panic;
  bool compile_fail = false;
  bool no_run = false;
  CaseKind kind = CaseKind::unknown;
  /// A benchmark rather than a plain case.
  bool benchmark = false;
  RunOperation run = nullptr;
};

/// The kind as a word: "unit", "integration", "doc" or "unknown".
std::string_view kind_text(CaseKind kind);

/// What a case may be told where it is defined; each field is optional and
/// given by name, in this order: `BRIDLE_CASE(slow, .ignore = true,
/// .ignore_reason = "takes a minute")`.
struct CaseOptions {
  bool ignore = false;
  std::optional<std::string_view> ignore_reason = std::nullopt;
  ShouldPanic should_panic = {};
  CaseKind kind = CaseKind::unit;
  bool benchmark = false;
};

/// The case must abort, with any failure text or with one that contains
/// `fragment`: `.should_panic = bridle::panics()`.
constexpr ShouldPanic panics() { return {ShouldPanic::Mode::yes, {}}; }
constexpr ShouldPanic panics_with(std::string_view fragment) {
  return {ShouldPanic::Mode::yes_with_fragment, fragment};
}

/// The descriptor of a case whose name starts at `line`:`column` of `file`.
constexpr CaseDescriptor case_descriptor(std::string_view name, std::string_view file,
                                         unsigned line, unsigned column, RunOperation run,
                                         CaseOptions options = {}) {
  CaseDescriptor descriptor;
  descriptor.name = name;
  descriptor.source_path = file;
  descriptor.start_line = line;
  descriptor.start_column = column;
  descriptor.end_line = line;
  descriptor.end_column = column + static_cast<unsigned>(name.size());
  descriptor.ignore = options.ignore;
  descriptor.ignore_reason = options.ignore_reason;
  descriptor.should_panic = options.should_panic;
  descriptor.kind = options.kind;
  descriptor.benchmark = options.benchmark;
  descriptor.run = run;
  return descriptor;
}

namespace detail {

/// The value with which a case body terminates: status 0 is success.
struct Termination {
  int status = 0;
};

/// Turns a termination value into an outcome: 0 is ok, anything else a
/// failure text naming the code.
Outcome termination_result(Termination termination);

/// The run operation of a case body: calls it and passes its termination on.
/// An abort of the body passes through to the harness.
template <void (*Body)()>
Outcome run_body() {
  Body();
  return termination_result(Termination{0});
}

}  // namespace detail
}  // namespace bridle
