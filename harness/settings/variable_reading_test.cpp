#include "bridle/harness/settings/variable_reading.hpp"

#include <gtest/gtest.h>

#include <vector>

#include "bridle/harness/settings/environment_override.hpp"
#include "bridle/platform/environment.hpp"

namespace {

constexpr const char* kVariable = "HARNESS_ENVIRONMENT_TEST_VALUE";

TEST(EnvironmentCount, ReadsTheNumberSyntaxAndNothingElse) {
  struct Case {
    std::optional<std::string> value;
    std::optional<std::uint64_t> count;
  };
  const Case cases[] = {
      {std::nullopt, std::nullopt},
      {"4096", 4096},
      {"+7", 7},
      {"", std::nullopt},
      {"12x", std::nullopt},
      {"-1", std::nullopt},
      {"99999999999999999999", std::nullopt},
  };
  for (const auto& [value, count] : cases) {
    bridle::testing::EnvironmentOverride set(kVariable, value);
    EXPECT_EQ(bridle::environment_count(kVariable), count) << value.value_or("<unset>");
  }
}

// The rule of the no-capture and shuffle variables. A value that is not text
// counts as unset.
TEST(EnvironmentFlag, AnythingButZeroIsTrue) {
  std::vector<std::pair<std::optional<std::string>, bool>> cases = {
      {std::nullopt, false}, {"0", false}, {"1", true},
      {"no", true},          {"00", true}, {"\xFF", false}};
  if (bridle::platform::environment_holds_empty_values()) cases.emplace_back("", true);
  for (const auto& [value, flag] : cases) {
    bridle::testing::EnvironmentOverride set(kVariable, value);
    EXPECT_EQ(bridle::environment_flag(kVariable), flag) << value.value_or("<unset>");
  }
}

}  // namespace
