#pragma once

#include "harness/case.hpp"
#include "harness/formats/report_format.hpp"
#include "harness/settings.hpp"

namespace harness {

/// Lists the selected cases in table order in the listing form of the chosen
/// format, never coloured, and writes their lines to the log file if asked.
Status list_cases(const Settings& settings, CaseTable table);

}  // namespace harness
