#pragma once

#include "bridle/harness/case.hpp"

namespace bridle {

/// The whole program for cases defined with BRIDLE_CASE: takes every
/// registered case, sorted by name, then runs them as `harness_main` does. A
/// name that is empty, holds a line break or another control character, or
/// is given to two cases is reported with status 101 before any case runs.
/// The `Bridle::main` library's `main` calls only this.
int registered_main(int argc, char** argv);

namespace detail {

/// One case as its definition registers it: its descriptor, made when the
/// program is built, so that taking the table only sorts addresses.
struct Registration {
  CaseDescriptor descriptor;
};

/// Adds a case to the program's table; BRIDLE_CASE calls it while the
/// program starts, before `main`, with a registration that lives as long as
/// the program. A registration after the table was taken (from a library
/// loaded late) is reported on standard error and ends the process with
/// status 101: its case would silently be missing otherwise.
bool register_case(const Registration& registration) noexcept;

}  // namespace detail
}  // namespace bridle

/// Defines and registers the case body `static void NAME()`: its name, source
/// file and line come from the compiler, the options follow the name. Write
/// it at the start of a line, so that the name stands in the column it
/// records. The registration itself is constant data; starting the program
/// only adds its address to the table.
#define BRIDLE_CASE(name, ...)                                                                   \
  static void name();                                                                            \
  static constexpr ::bridle::detail::Registration name##_registration{::bridle::case_descriptor( \
      #name, __FILE__, __LINE__, static_cast<unsigned>(sizeof("BRIDLE_CASE(")), nullptr,         \
      ::bridle::CaseOptions{__VA_ARGS__}, &name)};                                               \
  [[maybe_unused]] static const bool name##_registered =                                         \
      ::bridle::detail::register_case(name##_registration);                                      \
  static void name()

/// Defines and registers a case whose body gets a fixture: `FIXTURE` is made
/// (default-constructed) before the body runs, as `fixture`, and destroyed
/// after it, whether the body passed or failed. A failing check in its
/// constructor fails the case; its destructor cleans up and must not throw.
///
///     BRIDLE_CASE_WITH(reads_back, TempFile, .kind = bridle::CaseKind::integration) {
///       BRIDLE_CHECK(fixture.read() == "");
///     }
#define BRIDLE_CASE_WITH(name, FIXTURE, ...)                                                     \
  static void name(FIXTURE& fixture);                                                            \
  static void name##_with_its_fixture() {                                                        \
    FIXTURE fixture;                                                                             \
    name(fixture);                                                                               \
  }                                                                                              \
  static constexpr ::bridle::detail::Registration name##_registration{::bridle::case_descriptor( \
      #name, __FILE__, __LINE__, static_cast<unsigned>(sizeof("BRIDLE_CASE_WITH(")), nullptr,    \
      ::bridle::CaseOptions{__VA_ARGS__}, &name##_with_its_fixture)};                            \
  [[maybe_unused]] static const bool name##_registered =                                         \
      ::bridle::detail::register_case(name##_registration);                                      \
  static void name([[maybe_unused]] FIXTURE& fixture)
