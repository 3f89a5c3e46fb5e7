#include <cstdlib>
#include <string_view>
#include <utility>
#include <vector>

#include "bridle/harness/check.hpp"
#include "bridle/harness/entry/registered_table.hpp"
#include "bridle/harness/registry.hpp"
#include "bridle/harness/row_cases.hpp"

BRIDLE_CASE(alpha_ignored, .ignore = true, .ignore_reason = "not today") { bridle::fail("ran"); }

BRIDLE_CASE(delta_measured, .benchmark = true) {}

namespace {

void nothing() {}

// REGISTRY_FAULT adds a bad registration while the program starts, as a
// faulty case definition would.
constexpr bridle::detail::Registration bad(std::string_view name, unsigned line) {
  return {bridle::case_descriptor(name, "tests/registered_cases_b.cpp", line, 1, nullptr, {},
                                  &nothing)};
}

constexpr std::pair<std::string_view, bridle::detail::Registration> kFaults[] = {
    {"duplicate", bad("zeta_passes", 100)},
    {"empty", bad("", 101)},
    {"line-break", bad("two\nlines", 102)},
    {"control", bad("bell\x07", 103)},
};
constexpr bridle::detail::Registration kLate = bad("late", 104);

bool fault_is(std::string_view kind) {
  const char* fault = std::getenv("REGISTRY_FAULT");
  return fault != nullptr && kind == fault;
}

// The bool exists only so that its initializer runs before main. An unset variable, or a value
// that is not in the list, registers nothing here.
const bool fault_registered = [] {
  const char* fault = std::getenv("REGISTRY_FAULT");
  for (const auto& [kind, registration] : kFaults) {
    if (fault != nullptr && kind == fault) bridle::detail::register_case(registration);
  }
  return true;
}();

const std::vector<int> kNoRows;

}  // namespace

// A table that may be empty; REGISTRY_FAULT=empty-table takes that back, as
// for a table that should have had rows.
BRIDLE_CASES(reads_no_rows, kNoRows, .allow_empty = !fault_is("empty-table")) {}

// With REGISTRY_FAULT=late, a registration after the table was taken.
int main(int argc, char** argv) {
  if (const char* fault = std::getenv("REGISTRY_FAULT");
      fault && std::string_view(fault) == "late") {
    (void)bridle::take_registered_cases();
    bridle::detail::register_case(kLate);
  }
  return bridle::registered_main(argc, argv);
}
