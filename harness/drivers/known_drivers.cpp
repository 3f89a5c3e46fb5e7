#include "bridle/harness/drivers/known_drivers.hpp"

#include <array>

#include "bridle/harness/drivers/bridle_driver.hpp"
#include "bridle/harness/drivers/catch2_driver.hpp"
#include "bridle/harness/drivers/doctest_driver.hpp"
#include "bridle/harness/drivers/gtest_driver.hpp"

namespace bridle {

std::span<const FrameworkDriver* const> known_drivers() {
  // An adopted program answers as GoogleTest does, and more: it is asked
  // before GoogleTest, whose protocol would run it less well.
  static const std::array<const FrameworkDriver*, 6> drivers = {
      &bridle_driver(),  &adopted_gtest_driver(), &gtest_driver(),
      &doctest_driver(), &catch2_v2_driver(),     &catch2_v3_driver()};
  return drivers;
}

const FrameworkDriver* recognise_framework(std::string_view probe_answer) {
  for (const auto* driver : known_drivers())
    if (driver->recognises(probe_answer)) return driver;
  return nullptr;
}

}  // namespace bridle
