#pragma once

#include "bridle/harness/case_table.hpp"

namespace handoff_integration {

/// Where the check source is said to live, in every descriptor.
inline constexpr std::string_view kCheckSourcePath = "tests\\handoff_integration.cpp";

/// The fixed table of check cases, in ascending byte order of their names.
bridle::CaseTable case_table();

}  // namespace handoff_integration
