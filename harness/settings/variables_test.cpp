#include "bridle/harness/settings/variables.hpp"

#include <gtest/gtest.h>

#include <string>

namespace {

using bridle::HarnessEnvironment;
using bridle::Variable;

// Flattens the three outcomes, error, unset and number, into one string, so that a row can state
// its expectation as plain text.
std::string shown(const std::expected<std::optional<std::uint64_t>, std::string>& read) {
  if (!read) return "error: " + read.error();
  return *read ? std::to_string(**read) : "<unset>";
}

// The strict rule of Bridle's own variables: unset and empty are unset,
// bytes that are not UTF-8 are an error naming the variable and its form,
// and a number is read as every number of the harness is.
TEST(HarnessEnvironment, ReadsBridlesOwnVariablesStrictly) {
  struct Row {
    std::optional<std::string> value;
    std::string number;
    std::string flag;
  };
  const std::string not_text =
      "error: HARNESS_STACK_SIZE is not UTF-8 text, should be a number of "
      "bytes";
  const Row rows[] = {
      {std::nullopt, "<unset>", "off"},
      {"", "<unset>", "off"},
      {"0", "0", "off"},
      {"+7", "7", "on"},
      {"4096", "4096", "on"},
      {"no", "error: HARNESS_STACK_SIZE is `no`, should be a number of bytes", "on"},
      {" 1", "error: HARNESS_STACK_SIZE is ` 1`, should be a number of bytes", "on"},
      {"99999999999999999999",
       "error: HARNESS_STACK_SIZE is `99999999999999999999`, should be a number of bytes", "on"},
      {"\xFF", not_text, not_text},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.value.value_or("<unset>"));
    HarnessEnvironment environment;
    if (row.value) environment = HarnessEnvironment({{Variable::stack_size, *row.value}});
    EXPECT_EQ(shown(environment.number(Variable::stack_size)), row.number);
    auto flag = environment.flag(Variable::stack_size);
    EXPECT_EQ(flag ? (*flag ? "on" : "off") : "error: " + flag.error(), row.flag);
  }
}

// The command line's own variables: present is set, the empty value
// included, and bytes that are not UTF-8 are as if unset, never an error.
TEST(HarnessEnvironment, TheCommandLinesVariablesArePresentWhenSet) {
  struct Row {
    std::optional<std::string> value;
    std::string text;
    bool flag;
  };
  const Row rows[] = {
      {std::nullopt, "<unset>", false},
      {"", "``", true},
      {"0", "`0`", false},
      {"00", "`00`", true},
      {"\xFF", "<unset>", false},
      {"\xC3\xA9", "`\xC3\xA9`", true},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.value.value_or("<unset>"));
    HarnessEnvironment environment;
    if (row.value) environment = HarnessEnvironment({{Variable::no_capture, *row.value}});
    auto present = environment.present_text(Variable::no_capture);
    EXPECT_EQ(present ? "`" + *present + "`" : "<unset>", row.text);
    EXPECT_EQ(environment.present_flag(Variable::no_capture), row.flag);
    // The general reader says the same of such a variable.
    auto text = environment.text(Variable::no_capture);
    ASSERT_TRUE(text.has_value());
    EXPECT_EQ(*text, present);
  }
}

TEST(HarnessEnvironment, NumbersOutsideTheirRangeNameTheForm) {
  // Both values are well-formed numbers just outside their bounds, one below 1 and one above
  // 1000000, so only the range check can refuse them.
  HarnessEnvironment environment({{Variable::repeat, "0"}, {Variable::retries, "1000001"}});
  EXPECT_EQ(shown(environment.number(Variable::repeat, 1, 1'000'000)),
            "error: HARNESS_REPEAT is `0`, should be a number of runs from 1 to 1000000");
  EXPECT_EQ(shown(environment.number(Variable::retries, 0, 1'000'000)),
            "error: HARNESS_RETRIES is `1000001`, should be a number of tries after the first, "
            "up to 1000000");
}

TEST(HarnessEnvironment, TheWorkersMarkKeepsItsBytes) {
  // The byte 0xFF never occurs in UTF-8, so text() would refuse this value.
  HarnessEnvironment environment({{Variable::worker, "12 /tmp/bad\xFF/journal"}});
  EXPECT_EQ(environment.bytes(Variable::worker), "12 /tmp/bad\xFF/journal");
  EXPECT_EQ(HarnessEnvironment().bytes(Variable::worker), std::nullopt);
}

}  // namespace
