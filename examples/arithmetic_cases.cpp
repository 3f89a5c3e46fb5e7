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

// A fixture: a plain type, made before the body and destroyed after it.
namespace {

struct Stack {
  std::vector<int> items{1, 2, 3};
  Stack() { BRIDLE_CHECK(items.size() == 3); }  // a failure here fails the case
  ~Stack() { items.clear(); }                   // after the body, passed or failed
};

}  // namespace

BRIDLE_CASE_WITH(pop_removes_the_last_item, Stack) {
  fixture.items.pop_back();
  BRIDLE_CHECK(fixture.items.back() == 2);
}
