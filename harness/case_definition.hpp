#pragma once

#include <string_view>

#include "bridle/harness/case.hpp"
#include "bridle/harness/outcome.hpp"

namespace bridle {

/// A case body as its definition gives it: its name, where the name stands
/// in its source file, and its run operation. A table adds the rest.
struct CaseDefinition {
  std::string_view name;
  unsigned line = 0;
  unsigned column = 0;
  RunOperation run = nullptr;
};

/// The descriptor of a defined case in the table of `source_path`, the file
/// that holds the definitions.
constexpr CaseDescriptor case_descriptor(const CaseDefinition& definition,
                                         std::string_view source_path, CaseOptions options = {}) {
  return case_descriptor(definition.name, source_path, definition.line, definition.column,
                         definition.run, options);
}

}  // namespace bridle

/// Defines the case body `void NAME()` and beside it `NAME_case`, its
/// `bridle::CaseDefinition`: the line comes from the compiler, so a table
/// built from definitions cannot fall out of step with the source. Write it at
/// the start of a line, `BRIDLE_TABLE_CASE(name) {`, so that the name stands right
/// after the parenthesis, in the column the definition records.
#define BRIDLE_TABLE_CASE(name) BRIDLE_DEFINE_TABLE_CASE(name, "BRIDLE_TABLE_CASE(")

/// The same for a program's own shorter spelling: `SPELLING` is the text
/// before the name, as in `#define CASE(name) BRIDLE_DEFINE_TABLE_CASE(name, "CASE(")`.
#define BRIDLE_DEFINE_TABLE_CASE(name, spelling)                                                 \
  void name();                                                                                   \
  inline constexpr ::bridle::CaseDefinition name##_case{#name, __LINE__,                         \
                                                        static_cast<unsigned>(sizeof(spelling)), \
                                                        &::bridle::detail::run_body<name>};      \
  void name()
