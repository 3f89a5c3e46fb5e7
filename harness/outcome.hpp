#pragma once

#include <expected>
#include <string>

#include "bridle/harness/case.hpp"

namespace bridle {

/// What a run operation gives back: nothing when the case passed, or a
/// failure text when it returned one instead of aborting. Made like the
/// `std::expected` it is: `return {};`, `return std::unexpected(text);`.
class Outcome : public std::expected<void, std::string> {
 public:
  using std::expected<void, std::string>::expected;
};

namespace detail {

/// The value with which a case body terminates: status 0 is success.
struct Termination {
  int status = 0;
};

/// Turns a termination value into an outcome: 0 is ok, anything else a
/// failure text naming the code.
Outcome termination_result(Termination termination);

/// The run operation of a case body: calls it and passes its termination on.
/// An abort of the body passes through to the harness.
template <void (*Body)()>
Outcome run_body() {
  Body();
  return termination_result(Termination{0});
}

}  // namespace detail
}  // namespace bridle
