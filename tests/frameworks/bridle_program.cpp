// Cases of Bridle's own, for `bridle run` to run beside other frameworks'
// programs: every way a case ends, as the program's own run reports it.
#include <cstdlib>
#include <iostream>

#include "bridle/harness/check.hpp"
#include "bridle/harness/registry.hpp"

BRIDLE_CASE(passes) { bridle::check_eq(1 + 1, 2); }

BRIDLE_CASE(fails) {
  std::cout << "before the failure\n";
  bridle::check_eq(1 + 1, 3);
}

BRIDLE_CASE(prints_on_both_streams) {
  std::cout << "to standard output\n";
  std::cerr << "to standard error\n";
}

BRIDLE_CASE(aborts) {
  std::cout << "about to abort\n";
  std::abort();
}

BRIDLE_CASE(exits_with_zero) { std::exit(0); }

BRIDLE_CASE(waits_for_tomorrow, .ignore = true, .ignore_reason = "not today") {}

BRIDLE_CASE(must_fail, .should_panic = bridle::panics_with("boom")) { bridle::fail("boom"); }
