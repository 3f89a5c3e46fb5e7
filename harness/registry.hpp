#pragma once

#include <expected>
#include <optional>
#include <string>
#include <string_view>

#include "bridle/harness/case_table.hpp"

namespace bridle {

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

/// One case as its definition registers it: its descriptor, made when the
/// program is built, so that taking the table only sorts addresses.
struct Registration {
  constexpr Registration(std::string_view name, std::string_view file, unsigned line,
                         unsigned column, RunOperation run, CaseOptions options = {}) {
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
  }

  CaseDescriptor descriptor;
};

/// Adds a case to the program's table; BRIDLE_CASE calls it while the
/// program starts, before `main`, with a registration that lives as long as
/// the program. A registration after the table was taken (from a library
/// loaded late) is reported on standard error and ends the process with
/// status 101: its case would silently be missing otherwise.
bool register_case(const Registration& registration) noexcept;

/// Takes the table: every registered case, sorted by name. The table views
/// the registrations where they stand, which live as long as the program.
/// Fails, with the message an "error: " line carries, when a name is empty,
/// holds a line break or another control character, or is given to two cases.
std::expected<CaseTable, std::string> take_registered_cases();

/// The whole program for registered cases: takes the table, then runs it as
/// the harness's entry does, or reports a bad table with status 101 before
/// any case runs. The `Bridle::main` library's `main` calls only this.
int registered_main(int argc, char** argv);

}  // namespace bridle

/// Defines and registers the case body `static void NAME()`: its name, source
/// file and line come from the compiler, the options follow the name. Write
/// it at the start of a line, so that the name stands in the column it
/// records. The registration itself is constant data; starting the program
/// only adds its address to the table.
#define BRIDLE_CASE(name, ...)                                 \
  static void name();                                          \
  static constexpr ::bridle::Registration name##_registration{ \
      #name,                                                   \
      __FILE__,                                                \
      __LINE__,                                                \
      static_cast<unsigned>(sizeof("BRIDLE_CASE(")),           \
      &::bridle::run_body<name>,                               \
      ::bridle::CaseOptions{__VA_ARGS__}};                     \
  [[maybe_unused]] static const bool name##_registered =       \
      ::bridle::register_case(name##_registration);            \
  static void name()
