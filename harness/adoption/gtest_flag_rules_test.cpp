#include "bridle/harness/adoption/gtest_flag_rules.hpp"

#include <gtest/gtest.h>

namespace bridle::adoption {
namespace {

using enum Following;

struct RuleRow {
  std::string_view flag;
  std::string_view value;
  Following following;
};

// Each flag with the values GoogleTest can hold for it after reading its
// command line, flag file or GTEST_ variable.
const RuleRow kRows[] = {
    {"break_on_failure", "1", as_in_googletest},
    {"break_on_failure", "0", as_in_googletest},
    {"throw_on_failure", "1", as_in_googletest},
    {"throw_on_failure", "0", as_in_googletest},
    {"catch_exceptions", "0", as_in_googletest},
    {"catch_exceptions", "1", as_in_googletest},
    {"stack_trace_depth", "0", as_in_googletest},
    {"stack_trace_depth", "100", as_in_googletest},
    {"stack_trace_depth", "-3", as_in_googletest},
    {"death_test_style", "threadsafe", as_in_googletest},
    {"death_test_style", "fast", with_a_difference},
    // GoogleTest compares the style with its two names as they are.
    {"death_test_style", "Fast", refused},
    {"death_test_style", "threadsafe ", refused},
    {"death_test_style", "", refused},
    {"flagfile", "", as_in_googletest},
    {"flagfile", "flags.txt", as_in_googletest},
};

TEST(GoogleTestFlagRules, FollowEachFlagOrRefuseIt) {
  for (const RuleRow& row : kRows) {
    const FlagRule* rule = rule_for(row.flag, row.value);
    ASSERT_NE(rule, nullptr) << row.flag << "=" << row.value;
    EXPECT_EQ(rule->following, row.following) << row.flag << "=" << row.value;
  }
}

TEST(GoogleTestFlagRules, HoldOnlyTheFlagsForFailures) {
  for (std::string_view flag : {"filter", "repeat", "break_on_failures", "help"}) {
    EXPECT_EQ(rule_for(flag, "1"), nullptr) << flag;
  }
}

// A rule that changes what the flag does says so, in the help; a default
// says nothing; a refusal says why.
TEST(GoogleTestFlagRules, SayWhatTheyDoWhereTheyDoSomething) {
  for (const FlagRule& rule : flag_rules()) {
    EXPECT_EQ(rule.says.empty(), rule.spelled.empty() && rule.following != refused) << rule.flag;
  }
  const std::string help = flag_rules_help();
  EXPECT_NE(help.find("\n  --gtest_catch_exceptions=0\n      An exception a test lets out ends its "
                      "process at the throw.\n"),
            std::string::npos)
      << help;
  EXPECT_NE(help.find("\n  --gtest_death_test_style=fast\n      Death tests run threadsafe"),
            std::string::npos)
      << help;
  EXPECT_EQ(help.find("only fast and threadsafe"), std::string::npos) << help;
}

}  // namespace
}  // namespace bridle::adoption
