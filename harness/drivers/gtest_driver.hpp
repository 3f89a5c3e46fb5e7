#pragma once

#include <string_view>

#include "bridle/harness/drivers/framework_driver.hpp"

namespace bridle {

/// GoogleTest 1.10 to 1.18, built as it ships (not adopted). It lists into
/// an XML file, which gives each case's position, and reports on standard
/// output as it runs, the only stream every release writes while a case
/// runs; options that changed across releases are set through the variables
/// every release reads. Batches are selected by exact names: GoogleTest names
/// are identifiers joined by `.` and `/`, which its filter takes literally.
const FrameworkDriver& gtest_driver();

/// Whether GoogleTest leaves the case out unless asked to run disabled
/// cases: its suite's or its own name begins with `DISABLED_`, also after a
/// parameterised suite's prefix.
bool gtest_disabled(std::string_view suite, std::string_view name);

}  // namespace bridle
