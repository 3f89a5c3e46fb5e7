#include "bridle/harness/settings/options.hpp"

#include <gtest/gtest.h>

#include <array>

namespace {

using bridle::OptionSpec;

// The entries cover the shapes an option can have: flags with a long name, options with an
// argument, both names, and a short name alone. Only skip may be repeated.
const std::array kTable = {
    OptionSpec{"", "exact", "", false, "Exactly match"},
    OptionSpec{"", "list", "", false, "List"},
    OptionSpec{"", "logfile", "PATH", false, "Write logs to the specified file (deprecated)"},
    OptionSpec{"", "skip", "FILTER", true, "Skip"},
    OptionSpec{"q", "quiet", "", false, "Quiet"},
    OptionSpec{"h", "help", "", false, "Help"},
    OptionSpec{"Z", "", "unstable-options", false, "Enable:\nunstable-options = Allow"},
    OptionSpec{"", "test-threads", "n_threads", false,
               "Number of threads used for running tests in parallel"},
};

// The result may outlive `arguments`, because it holds copies of the words and refers only to
// kTable.
std::expected<bridle::ReadResult, std::string> read(std::vector<std::string> arguments) {
  return bridle::read_arguments(kTable, arguments);
}

// Each syntax error reports the first offending argument with its message.
TEST(ReadArguments, SyntaxErrors) {
  struct Case {
    std::vector<std::string> arguments;
    std::string message;
  };
  const Case cases[] = {
      {{"--exact", "--exact"}, "Option 'exact' given more than once"},
      {{"-q", "--quiet"}, "Option 'quiet' given more than once"},
      {{"-h", "--help"}, "Option 'help' given more than once"},
      {{"-Z", "a", "-Zb"}, "Option 'Z' given more than once"},
      {{"--list=1"}, "Option 'list' does not take an argument"},
      {{"--logfile"}, "Argument to option 'logfile' missing"},
      {{"-Z"}, "Argument to option 'Z' missing"},
      {{"--frobnicate"}, "Unrecognized option: 'frobnicate'\n`--help` lists every option"},
      {{"--frob=x"}, "Unrecognized option: 'frob'\n`--help` lists every option"},
      {{"-x"}, "Unrecognized option: 'x'\n`--help` lists every option"},
      {{"-list"}, "Unrecognized option: 'l'\ndid you mean `--list`?\n`--help` lists every option"},
      {{"-qü"}, "Unrecognized option: 'ü'\n`--help` lists every option"},
      {{"--help", "--frobnicate"},
       "Unrecognized option: 'frobnicate'\n`--help` lists every option"},
      {{"--Exact"},
       "Unrecognized option: 'Exact'\ndid you mean `--exact`?\n`--help` lists every option"},
      {{"--exa"},
       "Unrecognized option: 'exa'\ndid you mean `--exact`?\n`--help` lists every option"},
      {{"--test-thread", "2"},
       "Unrecognized option: 'test-thread'\ndid you mean `--test-threads`?\n"
       "`--help` lists every option"},
  };
  for (const auto& c : cases) {
    auto result = read(c.arguments);
    ASSERT_FALSE(result.has_value()) << c.message;
    EXPECT_EQ(result.error(), c.message);
  }
}

TEST(ReadArguments, OptionsArgumentsAndFreeArguments) {
  // The first "--" follows --logfile and becomes its argument; the second ends the options, so
  // "--list" and "-q" after it are free. Likewise "--exact" goes to skip and does not count as
  // given.
  auto result = read({"a", "--skip", "--exact", "-", "--skip=x=y", "-qh", "-Zunstable-options",
                      "--logfile", "--", "b", "--", "--list", "-q"});
  ASSERT_TRUE(result) << result.error();
  EXPECT_EQ(result->values("skip"), (std::vector<std::string>{"--exact", "x=y"}));
  EXPECT_FALSE(result->given("exact"));
  EXPECT_TRUE(result->given("quiet"));
  EXPECT_TRUE(result->given("h"));
  EXPECT_EQ(result->value("Z"), "unstable-options");
  EXPECT_EQ(result->value("logfile"), "--");
  EXPECT_FALSE(result->given("list"));
  EXPECT_EQ(result->free_arguments(), (std::vector<std::string>{"a", "-", "b", "--list", "-q"}));
}

TEST(ReadArguments, ShortOptionTakesTheNextArgumentWhenItsWordIsUsedUp) {
  auto result = read({"-qZ", "unstable-options"});
  ASSERT_TRUE(result);
  EXPECT_EQ(result->value("Z"), "unstable-options");
}

// The option blocks: 24-column indent, rows of at most 54 characters.
TEST(HelpText, LaysOutOptionBlocks) {
  // The logfile row is 22 characters wide and is padded by 2, while test-threads reaches 32 and
  // breaks the line. include-ignored reaches 26 and keeps the space after its name, which the
  // expected text holds too. In the last entry "one" to "ten" fill 48 characters; " eleven" would
  // make 55, so it wraps.
  const std::array table = {
      OptionSpec{"", "logfile", "PATH", false, "Write logs to the specified file (deprecated)"},
      OptionSpec{"", "test-threads", "n_threads", false,
                 "Number of threads used for running tests in parallel"},
      OptionSpec{"Z", "", "unstable-options", false,
                 "  Enable development-only flags:\n\n  unstable-options = Allow use of "
                 "experimental features  "},
      OptionSpec{"h", "help", "", false, "Display this message"},
      OptionSpec{"", "include-ignored", "", false, "Run ignored and not ignored tests"},
      OptionSpec{"", "long", "", false,
                 "one two three four five six seven eight nine ten eleven twelve "
                 "an-extraordinarily-long-word-that-exceeds-fifty-four-characters-alone end"},
  };
  EXPECT_EQ(bridle::help_text("Usage: x", table),
            "Usage: x\n\nOptions:\n"
            "        --logfile PATH  Write logs to the specified file (deprecated)\n"
            "        --test-threads n_threads\n"
            "                        Number of threads used for running tests in parallel\n"
            "    -Z unstable-options Enable development-only flags:\n"
            "                        unstable-options = Allow use of experimental features\n"
            "    -h, --help          Display this message\n"
            "        --include-ignored \n"
            "                        Run ignored and not ignored tests\n"
            "        --long          one two three four five six seven eight nine ten\n"
            "                        eleven twelve\n"
            "                        "
            "an-extraordinarily-long-word-that-exceeds-fifty-four-characters-alone\n"
            "                        end\n");
}

}  // namespace
