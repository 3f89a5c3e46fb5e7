#include "bridle/harness/drivers/bridle_driver.hpp"

#include <gtest/gtest.h>

#include "bridle/harness/drivers/driver_test_support.hpp"

namespace {

/// A text as a JSON string, as Bridle's event lines write it.
std::string json_text(std::string_view text) {
  std::string quoted = "\"";
  for (const char c : text) {
    if (c == '\n') {
      quoted += "\\n";
    } else if (c == '\r') {
      quoted += "\\r";
    } else {
      if (c == '"' || c == '\\') quoted += '\\';
      quoted += c;
    }
  }
  return quoted + "\"";
}

using bridle::adopted_gtest_driver;
using bridle::bridle_driver;
using namespace bridle::driver_test;

// Each driver knows its own programs' help, and only theirs: a plain
// GoogleTest program is not adopted, an adopted one is no program of
// Bridle's main, and words of the help inside a line are no help.
TEST(BridleRecognition, TellsBridlesOwnAndAdoptedPrograms) {
  struct Row {
    std::string answer;
    bool bridle;
    bool adopted;
  };
  const Row kRows[] = {
      {testdata("bridle_program.help.txt"), true, false},
      {testdata("adopted_program.help.txt"), false, true},
      {testdata("gtest_1.12.1.help.txt"), false, false},
      {testdata("gtest_1.18.0.help.txt"), false, false},
      {testdata("doctest_2.4.9.help.txt"), false, false},
      {testdata("catch2_3.7.1.help.txt"), false, false},
      {testdata("not_a_test_program.help.txt"), false, false},
      // The adoption's line without GoogleTest's help, and the reverse.
      {"This program runs its tests under Bridle: --bridle_help lists Bridle's options.\n", false,
       false},
      {"see Test Attributes:\n    case         - Marks a function as a test to be run. The "
       "function\n",
       false, false},
      {"Test Attributes:\n", false, false},
      // Either stream may carry it: the probe joins them.
      {"warming up\nTest Attributes:\n\n    case         - Marks a function as a test to be run. "
       "The function\r\n",
       true, false},
  };
  for (const auto& row : kRows) {
    EXPECT_EQ(bridle_driver().recognises(row.answer), row.bridle) << row.answer.substr(0, 80);
    EXPECT_EQ(adopted_gtest_driver().recognises(row.answer), row.adopted)
        << row.answer.substr(0, 80);
  }
}

// Bridle's JSON listing gives each case's name, position and whether it is
// ignored, in the order the program runs them; an adopted case is under
// its GoogleTest test suite.
TEST(BridleListing, ReadsNamesPositionsAndIgnoredCases) {
  const auto own = bridle_driver().parse_listing({testdata("bridle_program.list.json"), ""});
  ASSERT_TRUE(own.has_value()) << own.error();
  EXPECT_EQ(listing_lines(*own),
            "aborts | tests/frameworks/bridle_program.cpp:21\n"
            "exits_with_zero | tests/frameworks/bridle_program.cpp:26\n"
            "fails | tests/frameworks/bridle_program.cpp:11\n"
            "must_fail | tests/frameworks/bridle_program.cpp:30\n"
            "passes | tests/frameworks/bridle_program.cpp:9\n"
            "prints_on_both_streams | tests/frameworks/bridle_program.cpp:16\n"
            "waits_for_tomorrow | tests/frameworks/bridle_program.cpp:28 | does not run\n");
  const auto adopted =
      adopted_gtest_driver().parse_listing({testdata("adopted_program.list.json"), ""});
  ASSERT_TRUE(adopted.has_value()) << adopted.error();
  EXPECT_EQ(
      listing_lines(*adopted),
      "Plain.Passes | suite Plain | tests/frameworks/adopted_program.cpp:9\n"
      "Plain.Fails | suite Plain | tests/frameworks/adopted_program.cpp:11\n"
      "Plain.Skips | suite Plain | tests/frameworks/adopted_program.cpp:16\n"
      "Plain.DISABLED_Waits | suite Plain | tests/frameworks/adopted_program.cpp:18 | does "
      "not run\n"
      "Hostile.Aborts | suite Hostile | tests/frameworks/adopted_program.cpp:20\n"
      "Hostile.ExitsWithZero | suite Hostile | tests/frameworks/adopted_program.cpp:25\n"
      "Some/Numbers.IsSmall/0 | suite Some/Numbers | tests/frameworks/adopted_program.cpp:29\n"
      "Some/Numbers.IsSmall/1 | suite Some/Numbers | tests/frameworks/adopted_program.cpp:29\n"
      "Some/Numbers.IsSmall/2 | suite Some/Numbers | "
      "tests/frameworks/adopted_program.cpp:29\n");
}

// What a program's main prints beside the listing is not the listing; a
// listing that stops before its last line is an error, not fewer cases.
TEST(BridleListing, ReadsAroundOtherLinesAndRejectsAnUnfinishedOne) {
  const std::string listing =
      "setting up\n"
      "{ \"type\": \"suite\", \"event\": \"discovery\" }\n"
      "{ \"type\": \"benchmark\", \"event\": \"discovered\", \"name\": \"sorts, fast\", "
      "\"ignore\": false, \"ignore_message\": \"\", \"source_path\": \"a.cpp\", \"start_line\": 4, "
      "\"start_col\": 1, \"end_line\": 4, \"end_col\": 6 }\n"
      "not json { \"type\": broken\n"
      "noise{ \"type\": \"test\", \"event\": \"discovered\", \"name\": \"caf\\u00e9 \\\"q\\\"\", "
      "\"ignore\": true, \"ignore_message\": \"slow\", \"source_path\": \"b.cpp\", "
      "\"start_line\": 9, \"start_col\": 1, \"end_line\": 9, \"end_col\": 6 }\n"
      "{ \"type\": \"suite\", \"event\": \"completed\", \"tests\": 1, \"benchmarks\": 1, "
      "\"total\": 2, \"ignored\": 1 }";
  const auto cases = bridle_driver().parse_listing({listing, ""});
  ASSERT_TRUE(cases.has_value()) << cases.error();
  EXPECT_EQ(listing_lines(*cases),
            "sorts, fast | a.cpp:4\n"
            "café \"q\" | b.cpp:9 | does not run\n");
  const auto whole = testdata("bridle_program.list.json");
  for (const auto& cut : {whole.substr(0, whole.rfind("{ \"type\": \"suite\"")), std::string{}}) {
    EXPECT_FALSE(bridle_driver().parse_listing({cut, ""}).has_value()) << cut.size();
    EXPECT_FALSE(adopted_gtest_driver().parse_listing({cut, ""}).has_value()) << cut.size();
  }
}

// A failure's text leads with the line that names it (the reason the
// program's supervisor found, else the case's own account's first line),
// then what the case printed; an ignored case's is its reason; the suite's
// lines are no events. However the stream is split, the events are the same.
TEST(BridleEvents, ReadsEachCasesVerdictAndText) {
  const std::string own =
      "started aborts\n"
      "failed aborts\n"
      "    the process was killed by signal 6 (SIGABRT) while this case ran\n"
      "    about to abort\n"
      "started exits_with_zero\n"
      "failed exits_with_zero\n"
      "    the case ended the process with exit status 0\n"
      "started fails\n"
      "failed fails\n"
      "    panicked at tests/frameworks/bridle_program.cpp:13:19: assertion `left == right` "
      "failed\n"
      "    before the failure\n"
      "\n"
      "    thread 'fails' (30687) panicked at tests/frameworks/bridle_program.cpp:13:19:\n"
      "    assertion `left == right` failed\n"
      "      left: 2\n"
      "     right: 3\n"
      "    note: run with `HARNESS_BACKTRACE=1` environment variable to display a backtrace\n"
      "started must_fail\n"
      "passed must_fail\n"
      "started passes\n"
      "passed passes\n"
      "started prints_on_both_streams\n"
      "passed prints_on_both_streams\n"
      "started waits_for_tomorrow\n"
      "skipped waits_for_tomorrow\n"
      "    not today\n";
  const std::string adopted =
      "started Plain.Passes\n"
      "passed Plain.Passes\n"
      "started Hostile.Aborts\n"
      "failed Hostile.Aborts\n"
      "    the process was killed by signal 6 (SIGABRT) while this case ran\n"
      "    about to abort\n"
      "started Plain.Fails\n"
      "failed Plain.Fails\n"
      "    tests/frameworks/adopted_program.cpp:13: Failure\n"
      "    before the failure\n"
      "    tests/frameworks/adopted_program.cpp:13: Failure\n"
      "    Expected equality of these values:\n"
      "      1 + 1\n"
      "        Which is: 2\n"
      "      3\n"
      "    one and one\n"
      "started Hostile.ExitsWithZero\n"
      "failed Hostile.ExitsWithZero\n"
      "    the case ended the process with exit status 0\n"
      "started Plain.Skips\n"
      "skipped Plain.Skips\n"
      "    not here\n"
      "started Plain.DISABLED_Waits\n"
      "skipped Plain.DISABLED_Waits\n"
      "started Some/Numbers.IsSmall/0\n"
      "passed Some/Numbers.IsSmall/0\n"
      "started Some/Numbers.IsSmall/1\n"
      "passed Some/Numbers.IsSmall/1\n"
      "started Some/Numbers.IsSmall/2\n"
      "failed Some/Numbers.IsSmall/2\n"
      "    tests/frameworks/adopted_program.cpp:29: Failure\n"
      "    Expected: (GetParam()) < (3), actual: 3 vs 3\n";
  for (const std::size_t chunk : kChunkSizes) {
    EXPECT_EQ(read_in_chunks(bridle_driver(), testdata("bridle_program.run.json"), chunk), own)
        << chunk;
    EXPECT_EQ(read_in_chunks(adopted_gtest_driver(), testdata("adopted_program.run.json"), chunk),
              adopted)
        << chunk;
  }
}

// A program that stops inside a case (killed, or its supervisor itself
// crashed) leaves that case running; a last line without its line feed
// still counts; a long case's notice and a measured benchmark are no ends.
TEST(BridleEvents, TellsTheCaseAProgramStoppedIn) {
  struct Row {
    std::string stream;
    std::string events;
  };
  const Row kRows[] = {
      {"{ \"type\": \"suite\", \"event\": \"started\", \"test_count\": 2 }\n"
       "{ \"type\": \"test\", \"event\": \"started\", \"name\": \"a\" }\n"
       "{ \"type\": \"test\", \"name\": \"a\", \"event\": \"ok\" }\n"
       "{ \"type\": \"test\", \"event\": \"started\", \"name\": \"b\" }\n"
       "{ \"type\": \"test\", \"event\": \"timeout\", \"name\": \"b\" }\n"
       "{ \"type\": \"test\", \"name\": \"b\", \"ev",
       "started a\npassed a\nstarted b\nrunning b\n"},
      {"{ \"type\": \"test\", \"event\": \"started\", \"name\": \"a b\" }\n"
       "{ \"type\": \"test\", \"name\": \"a b\", \"event\": \"failed\", \"reason\": \"time limit "
       "exceeded\" }",
       "started a b\nfailed a b\n    time limit exceeded\n"},
      {"{ \"type\": \"bench\", \"event\": \"measured\", \"name\": \"x\", \"median\": 1 }\n", ""},
  };
  for (const auto& row : kRows) {
    for (const std::size_t chunk : kChunkSizes)
      EXPECT_EQ(read_in_chunks(bridle_driver(), row.stream, chunk), row.events) << chunk;
  }
}

// The line that names a failure: an abort's report, shortened to its
// position and text, or GoogleTest's opening line, not repeated when the
// output starts with it; the first account wherever the case's own lines
// stand; none when the case printed no account.
TEST(BridleEvents, NamesAFailureOnItsFirstLine) {
  struct Row {
    std::string printed;
    std::string text;
  };
  const Row kRows[] = {
      {"\nthread 'x' (12) panicked at a.cpp:1:2:\nboom\nmore\n",
       "panicked at a.cpp:1:2: boom\nthread 'x' (12) panicked at a.cpp:1:2:\nboom\nmore"},
      {"thread '<unnamed>' (3) panicked at b.cpp:9:1:\n",
       "panicked at b.cpp:9:1\nthread '<unnamed>' (3) panicked at b.cpp:9:1:"},
      {"a.cpp:4: Failure\nExpected: x\n", "a.cpp:4: Failure\nExpected: x"},
      {"hi\r\na.cpp(4): error: Expected: x\r\nb.cpp:5: Failure\n",
       "a.cpp(4): error: Expected: x\nhi\r\na.cpp(4): error: Expected: x\r\nb.cpp:5: Failure"},
      {"threads panicked at dawn:\nno account\n", "threads panicked at dawn:\nno account"},
      {"", ""},
  };
  for (const auto& row : kRows) {
    const std::string stream =
        "{ \"type\": \"test\", \"event\": \"started\", \"name\": \"c\" }\n"
        "{ \"type\": \"test\", \"name\": \"c\", \"event\": \"failed\", \"stdout\": " +
        json_text(row.printed) + " }\n";
    auto reader = bridle_driver().reporter();
    const auto events = reader->feed(stream);
    ASSERT_EQ(events.size(), 2u) << row.printed;
    EXPECT_EQ(events[1].failure_text, row.text) << row.printed;
  }
}

// A batch runs on one thread, so that its cases start in listing order,
// and names its cases exactly, never an ignored one; the whole listing
// needs no names, and a batch of none runs none.
TEST(BridleBatch, SelectsTheBatchByExactNames) {
  const std::vector<bridle::ListedCase> cases = {named("a"), named("b"), named("c", false),
                                                 named("d"), named("e")};
  struct Row {
    std::size_t first, count;
    std::vector<std::string> own;
    std::string adopted_filter;
  };
  const std::vector<std::string> kOwn = {"-Z", "unstable-options", "--format=json",
                                         "--test-threads=1", "--color=never"};
  const Row kRows[] = {
      {0, 5, {}, "--gtest_filter=*"},
      {1, 3, {"--exact", "--", "b", "d"}, "--gtest_filter=b:d"},
      {4, 1, {"--exact", "--", "e"}, "--gtest_filter=e"},
      {2, 1, {"--skip="}, "--gtest_filter=-*"},
  };
  for (const auto& row : kRows) {
    auto own = kOwn;
    own.insert(own.end(), row.own.begin(), row.own.end());
    const auto batch = bridle_driver().batch_command({cases, row.first, row.count}, "unused");
    EXPECT_EQ(batch.arguments, own) << row.first;
    EXPECT_FALSE(batch.reports_to_file);
    const auto adopted =
        adopted_gtest_driver().batch_command({cases, row.first, row.count}, "unused");
    EXPECT_EQ(adopted.arguments,
              (std::vector<std::string>{"--bridle_unstable_options", "--bridle_format=json",
                                        "--bridle_test_threads=1", "--bridle_color=never",
                                        row.adopted_filter}))
        << row.first;
  }
  // After `--`, a name that starts with a dash is a name, not an option.
  const std::vector<bridle::ListedCase> dashed = {named("-a"), named("b")};
  EXPECT_EQ(bridle_driver().batch_command({dashed, 0, 1}, "").arguments.back(), "-a");
  EXPECT_EQ(bridle_driver().listing_command("unused").arguments,
            (std::vector<std::string>{"-Z", "unstable-options", "--list", "--format=json"}));
  EXPECT_EQ(adopted_gtest_driver().listing_command("unused").arguments,
            (std::vector<std::string>{"--bridle_unstable_options", "--bridle_list",
                                      "--bridle_format=json", "--gtest_filter=*"}));
}

// The program's own shards, retries, repeats, shuffle and report files
// would make a batch other than its cases once each, or write over
// `bridle run`'s: they are off; the unstable options are allowed.
TEST(BridleBatch, NeutralisesTheHarnessVariables) {
  const std::vector<bridle::ListedCase> cases = {named("a")};
  const auto has = [](const bridle::DriverCommand& command, std::string_view name,
                      std::string_view value) {
    for (const auto& [set, to] : command.environment)
      if (set == name) return to == value;
    return false;
  };
  for (const auto* driver : {&bridle_driver(), &adopted_gtest_driver()}) {
    for (const auto& command :
         {driver->batch_command({cases, 0, 1}, ""), driver->listing_command("")}) {
      for (auto [name, value] :
           std::initializer_list<std::pair<std::string_view, std::string_view>>{
               {"HARNESS_DEV_BUILD", "1"},
               {"HARNESS_NOCAPTURE", "0"},
               {"HARNESS_SHUFFLE", "0"},
               {"HARNESS_PARTITION", ""},
               {"TEST_TOTAL_SHARDS", ""},
               {"GTEST_TOTAL_SHARDS", "1"},
               {"HARNESS_RETRIES", ""},
               {"HARNESS_REPEAT", ""},
               {"XML_OUTPUT_FILE", ""},
               {"TESTBRIDGE_TEST_ONLY", ""}})
        EXPECT_TRUE(has(command, name, value)) << driver->name() << " " << name;
    }
  }
  EXPECT_TRUE(has(adopted_gtest_driver().batch_command({cases, 0, 1}, ""), "GTEST_OUTPUT", ""));
  EXPECT_TRUE(has(adopted_gtest_driver().batch_command({cases, 0, 1}, ""), "GTEST_REPEAT", "1"));
}

}  // namespace
