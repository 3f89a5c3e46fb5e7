// A printer whose `text` is a member, not static: a check that prints the
// type must not compile, rather than print it as unprintable.
#include <string>

#include "bridle/harness/check.hpp"

struct Money {
  long cents = 0;
  bool operator==(const Money&) const = default;
};

template <>
struct bridle::Printer<Money> {
  std::string text(const Money& money) const { return std::to_string(money.cents); }
};

void compare_two_sums() { bridle::check_eq(Money{1}, Money{2}); }
