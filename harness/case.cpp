#include "harness/case.hpp"

namespace harness {

Outcome termination_result(Termination termination) {
  if (termination.status == 0) return {};
  return std::unexpected("the test returned a termination value with a non-zero status code (" +
                         std::to_string(termination.status) + ") which indicates a failure");
}

}  // namespace harness
