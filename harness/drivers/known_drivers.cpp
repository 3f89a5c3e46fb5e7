#include "bridle/harness/drivers/known_drivers.hpp"

#include <array>

#include "bridle/harness/drivers/catch2_driver.hpp"
#include "bridle/harness/drivers/doctest_driver.hpp"
#include "bridle/harness/drivers/gtest_driver.hpp"

namespace bridle {

std::span<const FrameworkDriver* const> known_drivers() {
  static const std::array<const FrameworkDriver*, 4> drivers = {
      &gtest_driver(), &doctest_driver(), &catch2_v2_driver(), &catch2_v3_driver()};
  return drivers;
}

const FrameworkDriver* recognise_framework(std::string_view probe_answer) {
  for (const auto* driver : known_drivers())
    if (driver->recognises(probe_answer)) return driver;
  return nullptr;
}

}  // namespace bridle
