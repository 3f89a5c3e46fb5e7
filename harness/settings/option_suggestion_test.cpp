#include "bridle/harness/settings/option_suggestion.hpp"

#include <gtest/gtest.h>

#include <array>

namespace {

using bridle::OptionSpec;

const std::array kTable = {
    OptionSpec{"", "exact", "", false, "Exactly match"},
    OptionSpec{"", "list", "", false, "List"},
    OptionSpec{"", "test-threads", "n_threads", false, "Threads"},
    OptionSpec{"", "format", "pretty|terse", false, "Format"},
    OptionSpec{"", "force-run-in-process", "", false, "In process"},
    OptionSpec{"", "fail-fast", "", false, "Fail fast"},
    OptionSpec{"q", "quiet", "", false, "Quiet"},
    OptionSpec{"Z", "", "unstable-options", false, "Unstable"},
};

TEST(OptionMeant, SuggestsTheOneCloseOption) {
  const struct {
    std::string_view typed;
    std::optional<std::string_view> meant;
  } cases[] = {
      {"test-thread", "test-threads"},  // a letter missing
      {"lst", "list"},
      {"lisst", "list"},  // one extra
      {"lsit", "list"},   // two swapped
      {"Exact", "exact"},
      {"exa", "exact"},  // the start of one
      {"quite", "quiet"},
      {"forma", "format"},
      {"frobnicate", std::nullopt},
      {"x", std::nullopt},   // too short to be a typo of anything
      {"ls", std::nullopt},  // two edits are too many for two letters
      {"f", std::nullopt},
      {"fo", std::nullopt},
      {"fai", "fail-fast"},
      {"for", std::nullopt},  // the start of two
      {"Z", std::nullopt},    // short names are never suggested
  };
  for (const auto& c : cases) {
    EXPECT_EQ(bridle::option_meant(c.typed, kTable), c.meant) << c.typed;
  }
}

}  // namespace
