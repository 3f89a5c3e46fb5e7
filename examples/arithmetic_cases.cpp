// Cases are defined where their bodies are written; Bridle::main runs them.
#include <bridle/harness/check.hpp>
#include <bridle/harness/registry.hpp>
#include <stdexcept>
#include <vector>

namespace {

int divide(int dividend, int divisor) {
  if (divisor == 0) throw std::domain_error("division by zero");
  return dividend / divisor;
}

}  // namespace

BRIDLE_CASE(addition_adds) {
  bridle::check_eq(2 + 2, 4);
  BRIDLE_CHECK(divide(7, 2) < 4);
  bridle::check_throws<std::domain_error>([] { divide(1, 0); });
}

// A case that must abort, with a failure text that holds the fragment.
BRIDLE_CASE(reading_past_the_end_aborts, .should_panic = bridle::panics_with("past the end")) {
  std::vector<int> values{1, 2, 3};
  bridle::check_lt(std::size_t{3}, values.size(), "past the end");
}
