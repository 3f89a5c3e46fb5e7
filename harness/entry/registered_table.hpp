#pragma once

#include <expected>
#include <string>

#include "bridle/harness/case_table.hpp"

namespace bridle {

/// Takes the table: every registered case, sorted by name. The table views
/// the registrations where they stand, which live as long as the program.
/// Fails, with the message an "error: " line carries, when a name is empty,
/// holds a line break or another control character, or is given to two cases.
std::expected<CaseTable, std::string> take_registered_cases();

}  // namespace bridle
