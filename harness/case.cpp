/*
 * Gives case kinds their words and turns a termination value into a run operation's outcome.
 */
#include "bridle/harness/case.hpp"

#include <string>

#include "bridle/harness/outcome.hpp"

namespace bridle {

std::string_view kind_text(CaseKind kind) {
  switch (kind) {
    case CaseKind::unit:
      return "unit";
    case CaseKind::integration:
      return "integration";
    case CaseKind::doc:
      return "doc";
    case CaseKind::unknown:
      // Leaves the switch, so a value outside the enumeration also reads "unknown".
      break;
  }
  return "unknown";
}

Outcome detail::termination_result(Termination termination) {
  // Status 0 passes with an empty outcome; status 3 fails with a text containing "(3)".
  if (termination.status == 0) return {};
  return std::unexpected("the test returned a termination value with a non-zero status code (" +
                         std::to_string(termination.status) + ") which indicates a failure");
}

}  // namespace bridle
