#pragma once

#include <string>
#include <string_view>

#include "bridle/harness/drivers/framework_driver.hpp"

namespace bridle {

/// Catch2 v2 (single header) and v3 (compiled library): the two list
/// differently (v2 only as text, v3 through its reporters) and report in the
/// same XML. Batches are selected by a list of quoted names.
const FrameworkDriver& catch2_v2_driver();
const FrameworkDriver& catch2_v3_driver();

/// One name as a Catch2 test spec that selects exactly that case: quoted,
/// with the backslash, the comma and the double quote escaped. Catch2 still
/// reads a `*` at either end of a name as a wildcard and compares names
/// without case, so such a spec can select more than the one case.
std::string catch2_name_spec(std::string_view name);

}  // namespace bridle
