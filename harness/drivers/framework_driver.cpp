#include "bridle/harness/drivers/framework_driver.hpp"

namespace bridle {

// Defined here so that the tables of virtual functions live in one object.
ReporterReader::~ReporterReader() = default;
FrameworkDriver::~FrameworkDriver() = default;

}  // namespace bridle
