// Cases made from tables: one body, a case per row.
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "bridle/harness/check.hpp"
#include "bridle/harness/row_cases.hpp"

namespace {

int parse(std::string_view text) { return std::stoi(std::string(text)); }

// The row x1 fails by an exception: std::stoi finds no number at its start and throws before the
// comparison.
constexpr std::pair<std::string_view, int> kNumbers[] = {{"7", 7}, {"-2", -2}, {"x1", 1}};

struct Greeting {
  const char* label;
  std::string text;
  std::size_t length;
};
// The text `good morning` has 12 characters, not 11, so the row named long fails on purpose while
// short passes.
const std::vector<Greeting> kGreetings = {{"short", "hi", 2}, {"long", "good morning", 11}};

}  // namespace

BRIDLE_CASES(parses, kNumbers) { BRIDLE_CHECK(parse(row.first) == row.second); }

BRIDLE_CASES(greets, kGreetings, .kind = bridle::CaseKind::integration) {
  BRIDLE_CHECK(row.text.size() == row.length);
}
