#pragma once

#include "bridle/harness/case_table.hpp"
#include "bridle/harness/formats/report_format.hpp"
#include "bridle/harness/settings/settings.hpp"

namespace bridle {

/// Lists the selected cases in table order in the listing form of the chosen
/// format, never coloured, and writes their lines to the log file if asked.
/// A discovery listing (HARNESS_DISCOVERY) is the form build tools read to
/// make a test of each case (the package's `bridle_discover_cases`): per
/// case one line of kind, ignored flag (0 or 1), exclusive flag, group and
/// name, separated by tabs.
Status list_cases(const Settings& settings, CaseTable table);

}  // namespace bridle
