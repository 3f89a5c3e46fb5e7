#pragma once

#include <string_view>

#include "bridle/harness/case.hpp"

namespace harness {

/// A case body as its definition gives it: its name, where the name stands
/// in its source file, and its run operation. A table adds the rest.
struct CaseDefinition {
  std::string_view name;
  unsigned line = 0;
  unsigned column = 0;
  RunOperation run = nullptr;
};

}  // namespace harness

/// Defines the case body `void NAME()` and beside it `NAME_case`, its
/// `harness::CaseDefinition`: the line comes from the compiler, so a table
/// built from definitions cannot fall out of step with the source. Write it at
/// the start of a line, `HARNESS_CASE(name) {`, so that the name stands right
/// after the parenthesis, in the column the definition records.
#define HARNESS_CASE(name) HARNESS_DEFINE_CASE(name, "HARNESS_CASE(")

/// The same for a program's own shorter spelling: `SPELLING` is the text
/// before the name, as in `#define CASE(name) HARNESS_DEFINE_CASE(name, "CASE(")`.
#define HARNESS_DEFINE_CASE(name, spelling)                                                  \
  void name();                                                                               \
  inline constexpr ::harness::CaseDefinition name##_case{                                    \
      #name, __LINE__, static_cast<unsigned>(sizeof(spelling)), &::harness::run_body<name>}; \
  void name()
