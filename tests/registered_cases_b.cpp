#include <cstdlib>
#include <string_view>

#include "bridle/harness/check.hpp"
#include "bridle/harness/registry.hpp"

BRIDLE_CASE(alpha_ignored, .ignore = true, .ignore_reason = "not today") { harness::fail("ran"); }

BRIDLE_CASE(delta_measured, .benchmark = true) {}

namespace {

void nothing() {}

// REGISTRY_FAULT adds a bad registration while the program starts, as a
// faulty case definition would.
const bool fault_registered = [] {
  const char* fault = std::getenv("REGISTRY_FAULT");
  if (fault == nullptr) return false;
  const std::string_view kind = fault;
  auto bad = [](std::string_view name, unsigned line) {
    harness::register_case(
        {name, "tests/registered_cases_b.cpp", line, 1, &harness::run_body<nothing>, {}});
  };
  if (kind == "duplicate") bad("zeta_passes", 100);
  if (kind == "empty") bad("", 101);
  if (kind == "line-break") bad("two\nlines", 102);
  if (kind == "control") bad("bell\x07", 103);
  return true;
}();

}  // namespace

// With REGISTRY_FAULT=late, a registration after the table was taken.
int main(int argc, char** argv) {
  if (const char* fault = std::getenv("REGISTRY_FAULT");
      fault && std::string_view(fault) == "late") {
    (void)harness::take_registered_cases();
    harness::register_case(
        {"late", "tests/registered_cases_b.cpp", 104, 1, &harness::run_body<nothing>, {}});
  }
  return harness::registered_main(argc, argv);
}
