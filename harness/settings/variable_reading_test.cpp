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

// The flag rule of the variables of programs beside the harness. A value
// that is not text counts as unset, where the environment can hold one
// (Windows keeps its variables as UTF-16 text).
TEST(EnvironmentFlag, AnythingButZeroIsTrue) {
  std::vector<std::pair<std::optional<std::string>, bool>> cases = {
      {std::nullopt, false}, {"0", false}, {"1", true}, {"no", true}, {"00", true}};
  if (bridle::platform::environment_holds_empty_values()) cases.emplace_back("", true);
  {
    bridle::testing::EnvironmentOverride set(kVariable, "\xFF");
    if (bridle::platform::environment_variable(kVariable) == "\xFF")
      cases.emplace_back("\xFF", false);
  }
  for (const auto& [value, flag] : cases) {
    bridle::testing::EnvironmentOverride set(kVariable, value);
    EXPECT_EQ(bridle::environment_flag(kVariable), flag) << value.value_or("<unset>");
  }
}

}  // namespace
