#pragma once

#include <string_view>

// What every case file includes, through BRIDLE_CASE: kept to <string_view>,
// so that defining cases costs little more than the case file's own
// includes. The run operation's result type is complete in outcome.hpp.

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

/// A text that may be absent, such as an ignore reason: absent unless a text
/// (possibly empty) was given.
class OptionalText {
 public:
  constexpr OptionalText() = default;
  /// Absent for a null pointer.
  constexpr OptionalText(const char* text)  // NOLINT: converts like a literal
      : text_(text != nullptr ? std::string_view(text) : std::string_view()),
        present_(text != nullptr) {}
  constexpr OptionalText(std::string_view text) : text_(text), present_(true) {}  // NOLINT

  constexpr explicit operator bool() const { return present_; }
  constexpr bool has_value() const { return present_; }
  /// The text; empty when absent.
  constexpr std::string_view operator*() const { return text_; }
  constexpr std::string_view value_or(std::string_view fallback) const {
    return present_ ? text_ : fallback;
  }

 private:
  std::string_view text_;
  bool present_ = false;
};

/// What a run operation gives back (outcome.hpp): nothing when the case
/// passed, or a failure text when it returned one instead of aborting.
class Outcome;
using RunOperation = Outcome (*)();

/// A case body: passes by returning, fails by aborting.
using CaseBody = void (*)();
/// The body of a table's rows, for the row with this index.
using RowBody = void (*)(unsigned long row);
/// A benchmark's body, given its measuring handle (meter.hpp).
class Meter;
using BenchmarkBody = void (*)(Meter& meter);

/// One case of a table, fixed when the program is built.
struct CaseDescriptor {
  std::string_view name;
  bool ignore = false;
  OptionalText ignore_reason;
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
  /// How the case runs: its run operation, or, where none is set, its body,
  /// which the harness runs as a run operation would.
  RunOperation run = nullptr;
  CaseBody body = nullptr;
  /// A row of a table of cases: the table's body, run for this row.
  RowBody row_body = nullptr;
  unsigned long row = 0;
  /// Cases of one group never run at the same time; empty: no group.
  std::string_view group;
  /// The case runs alone: nothing else runs while it does.
  bool exclusive = false;
  /// A benchmark's body, which gets the measuring handle. A benchmark
  /// without one is measured by running its whole body again and again.
  BenchmarkBody benchmark_body = nullptr;
  /// The class a JUnit report files the case under, where the case's own
  /// framework names one (a GoogleTest suite): the name is then this, a
  /// dot, and the test's name. Empty: the class follows from the kind.
  std::string_view class_name;
};

/// The kind as a word: "unit", "integration", "doc" or "unknown".
std::string_view kind_text(CaseKind kind);

/// What a case may be told where it is defined; each field is optional and
/// given by name, in this order: `BRIDLE_CASE(slow, .ignore = true,
/// .ignore_reason = "takes a minute")`.
struct CaseOptions {
  bool ignore = false;
  OptionalText ignore_reason = {};
  ShouldPanic should_panic = {};
  CaseKind kind = CaseKind::unit;
  bool benchmark = false;
  /// Cases that share a resource (the environment, the working directory, a
  /// file) name one group, and never overlap: `.group = "environment"`.
  std::string_view group = {};
  /// The case runs alone, while no other case runs.
  bool exclusive = false;
  /// A table of cases (BRIDLE_CASES) may have no rows: without this, an
  /// empty one stops the program, as a mistake that would run nothing.
  bool allow_empty = false;
};

/// The case must abort, with any failure text or with one that contains
/// `fragment`: `.should_panic = bridle::panics()`.
constexpr ShouldPanic panics() { return {ShouldPanic::Mode::yes, {}}; }
constexpr ShouldPanic panics_with(std::string_view fragment) {
  return {ShouldPanic::Mode::yes_with_fragment, fragment};
}

/// The descriptor of a case whose name starts at `line`:`column` of `file`,
/// run by its run operation or, given none, by its body. (A template only so
/// that a file that makes no descriptor does not compile its body.)
template <class = void>
constexpr CaseDescriptor case_descriptor(std::string_view name, std::string_view file,
                                         unsigned line, unsigned column, RunOperation run,
                                         CaseOptions options = {}, CaseBody body = nullptr) {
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
  descriptor.group = options.group;
  descriptor.exclusive = options.exclusive;
  descriptor.run = run;
  descriptor.body = body;
  return descriptor;
}

}  // namespace bridle
