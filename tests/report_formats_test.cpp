// The machine-readable reports as the tools that read them see them: every
// JSON event line parses with a real JSON parser, every JUnit document is
// well-formed and valid against CI schemas, and the texts read back equal the
// originals after the documented replacements.
#include <gtest/gtest.h>
#include <libxml/parser.h>
#include <libxml/xmlschemas.h>
#include <libxml/xpath.h>

#include <algorithm>
#include <nlohmann/json.hpp>
#include <sstream>

#include "tests/junit_schemas.hpp"
#include "tests/program_run.hpp"

namespace {

using end_to_end::run_program;
using end_to_end::unstable_run;
using ordered_json = nlohmann::ordered_json;
using end_to_end::validates;
using end_to_end::XmlDocument;

const std::string kSuite = SAMPLE_SUITE_PATH;
const std::string kCheckProgram = CHECK_PROGRAM_PATH;

// Parses standard output into one JSON value per line. A line without the outer `{ ` and ` }` is a
// failed expectation but is still parsed; a line that is not JSON makes parse throw, which ends
// the calling test as failed.
std::vector<ordered_json> event_lines(const std::string& out) {
  std::vector<ordered_json> events;
  std::istringstream lines(out);
  for (std::string line; std::getline(lines, line);) {
    EXPECT_TRUE(line.starts_with("{ ") && line.ends_with(" }")) << line;
    events.push_back(ordered_json::parse(line));
  }
  return events;
}

// The keys come back in the order they were written, because ordered_json keeps insertion order;
// plain nlohmann::json would sort them and hide a change of order.
std::vector<std::string> keys_of(const ordered_json& event) {
  std::vector<std::string> keys;
  for (const auto& [key, value] : event.items()) keys.push_back(key);
  return keys;
}

/// What sample_suite's printing cases write, byte for byte.
std::string every_byte() {
  std::string bytes;
  // The counter is an int because a byte type could never reach 256, and the loop would not end.
  for (int value = 0; value < 256; ++value) bytes += static_cast<char>(value);
  return bytes;
}
const std::string kHazards =
    "x]]>y\n<?php\n<![CDATA[z\n<![CDATA[\na\r\nb\rc\n\x1b[31mred\x1b[0m \xEF\xBF\xBE\n\n";

// The count is in characters, not bytes: each U+FFFD takes three bytes in UTF-8.
std::string replacements(std::size_t count) {
  std::string text;
  for (std::size_t i = 0; i < count; ++i) text += "\xEF\xBF\xBD";
  return text;
}

/// Every byte value as text: the ASCII ones as they are, and each of the
/// 128 others, none valid UTF-8 alone or in this order, as U+FFFD.
const std::string kEveryByteAsText = every_byte().substr(0, 128) + replacements(128);

// What an XML parser gives back for captured output: U+FFFD also for the
// characters XML forbids, and each carriage return read as a line feed (a
// line feed after it stands apart, as a character reference).
const std::string kEveryByteReadBack = replacements(9) + "\t\n" + replacements(2) + "\n" +
                                       replacements(18) + every_byte().substr(32, 96) +
                                       replacements(128);
// Against kHazards, the escape character and U+FFFE each become U+FFFD, the pair `\r\n` becomes
// two line feeds, and the single `\r` becomes one. The CDATA marks and the `<?php` must come back
// unchanged.
const std::string kHazardsReadBack =
    "x]]>y\n<?php\n<![CDATA[z\n<![CDATA[\na\n\nb\nc\n\xEF\xBF\xBD[31mred\xEF\xBF\xBD[0m "
    "\xEF\xBF\xBD\n\n";

TEST(JsonEvents, EveryLineParsesWithItsKeysInOrder) {
  // The limits of 0,0 together with --ensure-time make a case that passes count as failed for its
  // time, which is how pass_plain and pass_prints get a reason below.
  auto run = unstable_run(
      kSuite,
      {"--format", "json", "--ensure-time", "--test-threads", "1", "--exact", "pass_plain",
       "pass_prints", "fail_prints", "ignore_reason", "ignore_plain", "print_every_byte"},
      {{"HARNESS_TIME_INTEGRATION", "0,0"}});
  EXPECT_EQ(run.exit_code, 101);
  auto events = event_lines(run.out);
  // The suite start, a start and a result for each of the six cases, and the suite end: 1 + 12 + 1
  // = 14.
  ASSERT_EQ(events.size(), 14u) << run.out;
  using Keys = std::vector<std::string>;
  EXPECT_EQ(keys_of(events.front()), (Keys{"type", "event", "test_count"}));
  EXPECT_EQ(events.front()["test_count"], 6);

  // Results are looked up by name. A case without a result gives a null value here, which has no
  // keys, so the comparison of its keys fails instead of the lookup.
  std::map<std::string, ordered_json> results;
  for (const auto& event : events) {
    if (event["type"] == "test" && event["event"] == "started") {
      EXPECT_EQ(keys_of(event), (Keys{"type", "event", "name"}));
    } else if (event["type"] == "test") {
      results[event["name"]] = event;
    }
  }
  EXPECT_EQ(keys_of(results["fail_prints"]),
            (Keys{"type", "name", "event", "exec_time", "stdout"}));
  // The one stdout value holds the case's own lines, the line `on stderr` among them, followed by
  // the panic message that starts with `thread`.
  EXPECT_TRUE(results["fail_prints"]["stdout"].get<std::string>().starts_with(
      "before failing\non stderr\n\nthread "));
  EXPECT_EQ(keys_of(results["pass_prints"]),
            (Keys{"type", "name", "event", "exec_time", "stdout", "reason"}));
  EXPECT_EQ(results["pass_prints"]["reason"], "time limit exceeded");
  EXPECT_EQ(results["pass_prints"]["event"], "failed");
  // Without any output the stdout key is left out altogether, not written as an empty string.
  EXPECT_EQ(keys_of(results["pass_plain"]), (Keys{"type", "name", "event", "exec_time", "reason"}));
  EXPECT_EQ(keys_of(results["ignore_plain"]), (Keys{"type", "name", "event"}));
  EXPECT_EQ(keys_of(results["ignore_reason"]), (Keys{"type", "name", "event", "message"}));
  EXPECT_EQ(results["ignore_reason"]["message"], "takes too long");

  // Every byte value reads back as the original text after U+FFFD replacement.
  std::string printed = results["print_every_byte"]["stdout"];
  // Only the start is compared, since the panic message after it goes on with a position and text
  // that this test does not check.
  EXPECT_TRUE(printed.starts_with(kEveryByteAsText + "\nthread 'print_every_byte'"));

  EXPECT_EQ(keys_of(events.back()), (Keys{"type", "event", "passed", "failed", "ignored",
                                          "measured", "filtered_out", "exec_time"}));
  // All but the two ignored cases fail: 6 - 2 = 4.
  EXPECT_EQ(events.back()["failed"], 4);
  EXPECT_EQ(events.back()["event"], "failed");
}

TEST(JsonEvents, ShowOutputAndPlainRuns) {
  auto hidden =
      event_lines(unstable_run(kSuite, {"--format", "json", "--exact", "pass_prints"}).out);
  // A single case gives four events: suite start, case start, case result, suite end. Index 2 is
  // therefore the result and index 3 the end of the suite.
  ASSERT_EQ(hidden.size(), 4u);
  // A passing case keeps its output to itself unless --show-output asks for it, and exec_time
  // needs --ensure-time.
  EXPECT_EQ(keys_of(hidden[2]), (std::vector<std::string>{"type", "name", "event"}));
  auto shown = event_lines(
      unstable_run(kSuite, {"--format", "json", "--show-output", "--exact", "pass_prints"}).out);
  ASSERT_EQ(shown.size(), 4u);
  EXPECT_EQ(shown[2]["stdout"], "hello from pass_prints\n");
  EXPECT_EQ(shown[3]["event"], "ok");
  // The time differs from run to run, so only its type is checked.
  EXPECT_TRUE(shown[3]["exec_time"].is_number());
}

TEST(JsonEvents, ListingOfTheCheckProgram) {
  auto run = unstable_run(kCheckProgram, {"--list", "--format", "json"});
  EXPECT_EQ(run.exit_code, 0);
  auto events = event_lines(run.out);
  // One discovery event, 15 cases at indexes 1 to 15, and one closing event.
  ASSERT_EQ(events.size(), 17u);
  EXPECT_EQ(events.front(), ordered_json::parse(R"({"type":"suite","event":"discovery"})"));
  for (std::size_t i = 1; i < 16; ++i) {
    EXPECT_EQ(keys_of(events[i]),
              (std::vector<std::string>{"type", "event", "name", "ignore", "ignore_message",
                                        "source_path", "start_line", "start_col", "end_line",
                                        "end_col"}));
    // After parsing, the path holds a single backslash, so the program must have escaped it in the
    // JSON line.
    EXPECT_EQ(events[i]["source_path"], "tests\\handoff_integration.cpp");
  }
  // Equality of ordered_json values also depends on the order of keys, so this checks the order as
  // well as the counts.
  EXPECT_EQ(
      events.back(),
      ordered_json::parse(
          R"({"type":"suite","event":"completed","tests":15,"benchmarks":0,"total":15,"ignored":0})"));
}

// Shared steps for the JUnit tests: write() runs the sample suite and returns its document, and
// expect_valid() checks that text against both schemas.
class JunitDocument : public ::testing::Test {
 protected:
  static std::string write(std::vector<std::string> arguments,
                           end_to_end::Environment environment = {}) {
    // The format goes in front, so the callers' lists can end in --exact and the names of cases.
    arguments.insert(arguments.begin(), {"--format", "junit"});
    auto run = unstable_run(kSuite, std::move(arguments), std::move(environment));
    EXPECT_TRUE(run.out.starts_with("<?xml version=\"1.0\" encoding=\"UTF-8\"?><testsuites>"))
        << run.out;
    // The only line feed is the one that ends the document. Line breaks inside captured output
    // must therefore be written in another way, as character references.
    EXPECT_EQ(std::count(run.out.begin(), run.out.end(), '\n'), 1);
    EXPECT_TRUE(run.out.ends_with("</testsuites>\n"));
    return run.out;
  }

  static void expect_valid(const std::string& text) {
    XmlDocument document(text);
    // The assertion leaves only this helper when the text does not parse; the calling test goes on
    // after it.
    ASSERT_NE(document.document, nullptr) << text;
    EXPECT_TRUE(validates(document, "jenkins-xunit-junit-10.xsd")) << text;
    EXPECT_TRUE(validates(document, "junit5-jenkins-junit.xsd")) << text;
  }
};

TEST_F(JunitDocument, EveryResultKindValidates) {
  auto text = write({"--ensure-time", "--show-output", "--test-threads", "1", "--exact",
                     "pass_prints", "fail_prints", "ignore_reason", "panic_missing"},
                    {{"HARNESS_TIME_INTEGRATION", "0,0"}});
  expect_valid(text);
  XmlDocument document(text);
  // All four selected cases are counted. The failures are fail_prints, panic_missing and
  // pass_prints, the last one through its time limit of zero.
  EXPECT_EQ(document.text_of("/testsuites/testsuite/@tests"), "4");
  EXPECT_EQ(document.text_of("/testsuites/testsuite/@failures"), "3");
  EXPECT_EQ(document.text_of("/testsuites/testsuite/@skipped"), "1");
  // The ignored case is counted in the skipped attribute but gets no testcase element, so there
  // are three elements for four tests.
  EXPECT_EQ(document.text_of("count(//testcase)"), "3");
  EXPECT_EQ(document.text_of("//testcase[@name='pass_prints']/failure/@type"), "timeout");
  // A case failed for its time shows no output, although --show-output is given and pass_prints
  // does print.
  EXPECT_EQ(document.text_of("count(//testcase[@name='pass_prints']/system-out)"), "0");
  EXPECT_EQ(document.text_of("//testcase[@name='panic_missing']/failure/@message"),
            "test did not panic as expected at tests/sample_suite.cpp:1:1");
}

// No case has this exact name, so the document describes a suite without cases, which both schemas
// must still accept.
TEST_F(JunitDocument, EmptyRunValidates) { expect_valid(write({"--exact", "nothing"})); }

// Output with CDATA terminators, instructions, control characters, carriage
// returns and every byte value reads back as the original after replacement.
TEST_F(JunitDocument, CapturedOutputReadsBack) {
  auto text = write({"--test-threads", "1", "--exact", "print_xml_hazards", "print_every_byte"});
  expect_valid(text);
  XmlDocument document(text);
  std::string hazards = document.text_of("//testcase[@name='print_xml_hazards']/system-out");
  EXPECT_TRUE(hazards.starts_with(kHazardsReadBack + "\nthread 'print_xml_hazards'")) << hazards;
  std::string bytes = document.text_of("//testcase[@name='print_every_byte']/system-out");
  // The first 32 bytes read back as 9 replacements, tab and line feed, 2 replacements, a line feed
  // for the carriage return, and 18 replacements: 9 + 2 + 2 + 1 + 18 = 32. Bytes 32 to 127 stay as
  // they are, and the other 128 are replaced one by one.
  EXPECT_TRUE(bytes.starts_with(kEveryByteReadBack + "\nthread 'print_every_byte'")) << bytes;
}

// junitparser, the parser behind common CI result publishers, reads the
// same counts and texts.
TEST_F(JunitDocument, JunitparserReadsCountsAndTexts) {
  // The command ends with a status other than 0 when either Python or the module is absent, and
  // the test is then skipped, not failed. The redirection keeps the import error out of the test
  // log.
  if (std::system("/usr/bin/python3 -c 'import junitparser' 2>/dev/null") != 0) {
    GTEST_SKIP() << "junitparser is not installed";
  }
  auto text = write({"--show-output", "--test-threads", "1", "--exact", "pass_prints",
                     "fail_prints", "print_xml_hazards", "ignore_plain"});
  // The script gets the document through an environment variable and answers with a JSON summary
  // on its standard output.
  auto read = run_program("/usr/bin/python3", {std::string(TESTDATA_DIR) + "/junit_read.py"},
                          {{"JUNIT_DOCUMENT", text}});
  // The test must stop here if the script failed, as its output would then not be the JSON parsed
  // next.
  ASSERT_EQ(read.exit_code, 0) << read.err;
  auto summary = nlohmann::json::parse(read.out);
  EXPECT_EQ(summary["tests"], 4);
  // The failures are fail_prints and print_xml_hazards; pass_prints passes here because no time
  // limit is set.
  EXPECT_EQ(summary["failures"], 2);
  EXPECT_EQ(summary["skipped"], 1);
  EXPECT_EQ(summary["cases"]["pass_prints"]["passed"], true);
  EXPECT_EQ(summary["cases"]["pass_prints"]["system_out"], "hello from pass_prints\n");
  // The three parts are the kind of result, its type and its message; null means that the failure
  // element carries no message.
  EXPECT_EQ(summary["cases"]["fail_prints"]["results"],
            nlohmann::json::parse(R"([["Failure","assert",null]])"));
  std::string hazards = summary["cases"]["print_xml_hazards"]["system_out"];
  EXPECT_TRUE(hazards.starts_with(kHazardsReadBack)) << hazards;
}

}  // namespace
