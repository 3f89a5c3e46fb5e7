// Each format fed one fixed script of events, compared with its exact output.
#include <gtest/gtest.h>

#include <deque>

#include "bridle/harness/formats/bench_text.hpp"
#include "bridle/harness/formats/console_text.hpp"
#include "bridle/harness/formats/json_format.hpp"
#include "bridle/harness/formats/junit_format.hpp"
#include "bridle/harness/formats/pretty_format.hpp"
#include "bridle/harness/formats/report_output.hpp"
#include "bridle/harness/formats/terse_format.hpp"

namespace {

using bridle::CaseDescriptor;
using bridle::CompletedCase;
using bridle::Duration;
using bridle::ResultKind;
using bridle::RunState;

/// A descriptor as a table holds one, for as long as the tests run.
CaseDescriptor& kept(CaseDescriptor descriptor) {
  static std::deque<CaseDescriptor> descriptors;
  return descriptors.emplace_back(descriptor);
}

const CaseDescriptor* named(std::string_view name) {
  CaseDescriptor descriptor;
  descriptor.name = name;
  descriptor.kind = bridle::CaseKind::integration;
  return &kept(descriptor);
}

// show_output here only decides whether account keeps successes. The format takes its own flag in
// its constructor, so a test that lists successes sets both.
struct Script {
  std::vector<CompletedCase> results;
  bool show_output = false;
  /// A case named "slow" is reported as long-running before this result.
  std::optional<std::size_t> timeout_before = std::nullopt;
};

/// A report output over a string, which each format's tests build their
/// format over.
struct StringOutput {
  // The callback below holds this object's address, so a StringOutput must stay where it was made.
  // A copy's callback would still append to the first object's text.
  std::string text;
  bridle::ReportOutput output{[this](std::string_view bytes) {
    text.append(bytes);
    return bridle::Status();
  }};
};

/// Plays a run through a format the way the run loop does and returns what
/// it wrote to `written`.
std::string play(StringOutput& written, bridle::ReportFormat& format, const Script& script,
                 std::size_t filtered_out = 0) {
  written.text.clear();
  RunState state;
  state.total = script.results.size();
  state.filtered_out = filtered_out;
  EXPECT_TRUE(format.on_run_start(state.total, std::nullopt));
  for (std::size_t i = 0; i < script.results.size(); ++i) {
    const CompletedCase& completed = script.results[i];
    if (script.timeout_before == i) {
      EXPECT_TRUE(format.on_timeout(*named("slow")));
    }
    EXPECT_TRUE(format.on_case_start(*completed.descriptor));
    EXPECT_TRUE(format.on_result(completed, state));
    bridle::account(state, completed, script.show_output);
  }
  state.run_time = Duration{1, 234'000'000};
  EXPECT_TRUE(format.on_run_finish(state));
  return std::exchange(written.text, {});
}

Script mixed_script() {
  static const CaseDescriptor* const ignored = [] {
    CaseDescriptor& d = kept(*named("e_ignored"));
    d.ignore = true;
    d.ignore_reason = "slow";
    return &d;
  }();
  return {{
      {named("a_ok"), {ResultKind::ok, {}}, Duration{0, 250'000'000}, "hello\n"},
      {named("b_failed"), {ResultKind::failed, {}}, Duration{0, 0}, "boom\n"},
      {named("c_msg"), {ResultKind::failed_with_message, "note \"x\" <y> &"}, Duration{1, 0}, ""},
      {named("d_slow"), {ResultKind::time_limit_exceeded, {}}, Duration{2, 500'000'000}, "late\n"},
      {ignored, {ResultKind::ignored, {}}, std::nullopt, ""},
  }};
}

TEST(PrettyFormat, SerialRunWithEveryResult) {
  StringOutput written;
  bridle::TimeThresholds thresholds;
  bridle::PrettyFormat format(written.output, false, thresholds, false);
  // Of the 3 failures, b_failed and c_msg share the first section and d_slow gets its own, as
  // account files time limit failures apart. "boom\n" is followed by an empty line because the
  // section adds a line end to each output; the note of c_msg has none of its own, so no empty
  // line follows it.
  EXPECT_EQ(play(written, format, mixed_script()),
            "\nrunning 5 tests\n"
            "test a_ok ... ok <0.250s>\n"
            "test b_failed ... FAILED <0.000s>\n"
            "test c_msg ... FAILED <1.000s>\n"
            "test d_slow ... FAILED (time limit exceeded) <2.500s>\n"
            "test e_ignored ... ignored, slow\n"
            "\nfailures:\n\n"
            "---- b_failed stdout ----\nboom\n\n"
            "---- c_msg stdout ----\nnote: note \"x\" <y> &\n"
            "\nfailures:\n    b_failed\n    c_msg\n"
            "\nfailures (time limit exceeded):\n\n"
            "---- d_slow stdout ----\nlate\n\n"
            "\nfailures (time limit exceeded):\n    d_slow\n"
            "\ntest result: FAILED. 1 passed; 3 failed; 1 ignored; 0 measured; 0 filtered out; "
            "finished in 1.23s\n\n");
}

TEST(PrettyFormat, EmptyRunAndSuccessesSection) {
  StringOutput written;
  bridle::PrettyFormat format(written.output, true, std::nullopt, false);
  // The 15 filtered-out cases appear in the summary alone; the opening line counts only the cases
  // that run.
  EXPECT_EQ(play(written, format, {}, 15),
            "\nrunning 0 tests\n\ntest result: ok. 0 passed; 0 failed; 0 ignored; 0 measured; "
            "15 filtered out; finished in 1.23s\n\n");
  bridle::PrettyFormat showing(written.output, true, std::nullopt, true);
  // The names are out of alphabetical order on purpose: the result lines keep the script's order,
  // while the closing list puts a_loud before z_quiet. z_quiet printed nothing, so it has no
  // output block but is still listed.
  Script script{
      {{named("z_quiet"), {}, std::nullopt, ""}, {named("a_loud"), {}, std::nullopt, "hi"}}, true};
  EXPECT_EQ(play(written, showing, script),
            "\nrunning 2 tests\ntest z_quiet ... ok\ntest a_loud ... ok\n"
            "\nsuccesses:\n\n---- a_loud stdout ----\nhi\n"
            "\nsuccesses:\n    a_loud\n    z_quiet\n"
            "\ntest result: ok. 2 passed; 0 failed; 0 ignored; 0 measured; 0 filtered out; "
            "finished in 1.23s\n\n");
}

// A failure without output is listed by name only, with no empty line.
TEST(PrettyFormat, FailureWithoutOutput) {
  StringOutput written;
  bridle::PrettyFormat format(written.output, false, std::nullopt, false);
  Script script{{{named("quiet_failure"), {ResultKind::failed, {}}, std::nullopt, ""}}};
  // With no output to show, the section's two headings follow each other directly.
  EXPECT_EQ(play(written, format, script),
            "\nrunning 1 test\ntest quiet_failure ... FAILED\n"
            "\nfailures:\n\nfailures:\n    quiet_failure\n"
            "\ntest result: FAILED. 0 passed; 1 failed; 0 ignored; 0 measured; 0 filtered out; "
            "finished in 1.23s\n\n");
}

TEST(TerseFormat, WrapsAfterEightySevenMarksAndBreaksForFailures) {
  StringOutput written;
  bridle::TerseFormat format(written.output, false);
  Script script;
  for (int i = 0; i < 3; ++i) script.results.push_back({named("pass"), {}, std::nullopt, ""});
  script.results.push_back({named("broken"), {ResultKind::failed, {}}, std::nullopt, "out"});
  script.results.push_back(
      {named("late"), {ResultKind::time_limit_exceeded, {}}, std::nullopt, ""});
  // The three passes leave an open row of marks, which is closed with its count, 3/5, before the
  // first failure gets a line of its own. late is one of the 2 failed but is missing from the
  // closing list, because account keeps it in time_limit_failures.
  EXPECT_EQ(play(written, format, script),
            "\nrunning 5 tests\n... 3/5\nbroken --- FAILED\nlate --- FAILED\n"
            "\nfailures:\n\n---- broken stdout ----\nout\n\nfailures:\n    broken\n"
            "\ntest result: FAILED. 3 passed; 2 failed; 0 ignored; 0 measured; 0 filtered out; "
            "finished in 1.23s\n\n");

  Script many;
  for (int i = 0; i < 200; ++i) many.results.push_back({named("p"), {}, std::nullopt, ""});
  // A new format object, so the marks of the run above cannot shift where these rows wrap.
  bridle::TerseFormat fresh(written.output, false);
  std::string text = play(written, fresh, many);
  // 200 marks make two full rows of 87 and a rest of 26. Full rows end with the running count, 87
  // and then 174; the last, partial row has none.
  EXPECT_TRUE(text.starts_with("\nrunning 200 tests\n" + std::string(87, '.') + " 87/200\n" +
                               std::string(87, '.') + " 174/200\n" + std::string(26, '.') +
                               "\ntest result: ok."))
      << text;
}

// The long-running line is written where the cursor stands and does not
// count as marks: the line still wraps after 87 of them.
TEST(TerseFormat, LongRunningLineKeepsTheColumn) {
  StringOutput written;
  bridle::TerseFormat format(written.output, false);
  Script script;
  for (int i = 0; i < 89; ++i) script.results.push_back({named("p"), {}, std::nullopt, ""});
  // The message comes after 86 marks. The 87th mark then stands first on the next line and still
  // completes the row, so "87/89" follows it and the last two marks start a new row.
  script.timeout_before = 86;
  EXPECT_TRUE(play(written, format, script)
                  .starts_with("\nrunning 89 tests\n" + std::string(86, '.') +
                               "test slow has been running for over 60 seconds\n. 87/89\n..\n"
                               "test result: ok."));
}

TEST(JsonFormat, TimeoutEvent) {
  StringOutput written;
  bridle::JsonFormat format(written.output, false);
  Script script{{{named("a_ok"), {}, std::nullopt, ""}}};
  // Placed before the first result, so the timeout event comes ahead of the start of a_ok. The
  // test event for a_ok has no exec_time, since its script entry carries no time.
  script.timeout_before = 0;
  EXPECT_EQ(play(written, format, script),
            "{ \"type\": \"suite\", \"event\": \"started\", \"test_count\": 1 }\n"
            "{ \"type\": \"test\", \"event\": \"timeout\", \"name\": \"slow\" }\n"
            "{ \"type\": \"test\", \"event\": \"started\", \"name\": \"a_ok\" }\n"
            "{ \"type\": \"test\", \"name\": \"a_ok\", \"event\": \"ok\" }\n"
            "{ \"type\": \"suite\", \"event\": \"ok\", \"passed\": 1, \"failed\": 0, "
            "\"ignored\": 0, \"measured\": 0, \"filtered_out\": 0, \"exec_time\": 1.234 }\n");
}

TEST(TerseFormat, SingleIgnoredCaseShowsItsReason) {
  StringOutput written;
  bridle::TerseFormat format(written.output, false);
  CaseDescriptor& descriptor = kept(*named("only"));
  descriptor.ignore = true;
  descriptor.ignore_reason = "needs a network";
  Script script{{{&descriptor, {ResultKind::ignored, {}}, std::nullopt, ""}}};
  EXPECT_TRUE(
      play(written, format, script).ends_with("test: only, ignore_message: needs a network\n\n"));
}

TEST(JsonFormat, EventLines) {
  StringOutput written;
  bridle::JsonFormat format(written.output, false);
  auto text = play(written, format, mixed_script());
  // a_ok printed "hello" but has no stdout field, because the format was built without
  // show_output; the failures carry theirs regardless. c_msg printed nothing, so it has a message
  // and no stdout. The message of e_ignored comes from its descriptor, as its result has none.
  EXPECT_EQ(
      text,
      "{ \"type\": \"suite\", \"event\": \"started\", \"test_count\": 5 }\n"
      "{ \"type\": \"test\", \"event\": \"started\", \"name\": \"a_ok\" }\n"
      "{ \"type\": \"test\", \"name\": \"a_ok\", \"event\": \"ok\", \"exec_time\": 0.25 }\n"
      "{ \"type\": \"test\", \"event\": \"started\", \"name\": \"b_failed\" }\n"
      "{ \"type\": \"test\", \"name\": \"b_failed\", \"event\": \"failed\", \"exec_time\": 0, "
      "\"stdout\": \"boom\\n\" }\n"
      "{ \"type\": \"test\", \"event\": \"started\", \"name\": \"c_msg\" }\n"
      "{ \"type\": \"test\", \"name\": \"c_msg\", \"event\": \"failed\", \"exec_time\": 1, "
      "\"message\": \"note \\\"x\\\" <y> &\" }\n"
      "{ \"type\": \"test\", \"event\": \"started\", \"name\": \"d_slow\" }\n"
      "{ \"type\": \"test\", \"name\": \"d_slow\", \"event\": \"failed\", \"exec_time\": 2.5, "
      "\"stdout\": \"late\\n\", \"reason\": \"time limit exceeded\" }\n"
      "{ \"type\": \"test\", \"event\": \"started\", \"name\": \"e_ignored\" }\n"
      "{ \"type\": \"test\", \"name\": \"e_ignored\", \"event\": \"ignored\", \"message\": "
      "\"slow\" }\n"
      "{ \"type\": \"suite\", \"event\": \"failed\", \"passed\": 1, \"failed\": 3, \"ignored\": 1, "
      "\"measured\": 0, \"filtered_out\": 0, \"exec_time\": 1.234 }\n");
}

TEST(JunitFormat, Document) {
  StringOutput written;
  bridle::JunitFormat format(written.output, true);
  auto script = mixed_script();
  // Keeps the successes in the state as well, to match the flag given to the format.
  script.show_output = true;
  // The line end in "hello\n" is written as a character reference between two CDATA sections,
  // which leaves an empty section behind it. In the message attribute the quotes, "<" and "&" are
  // escaped while ">" stays. All three failures count in the suite's attribute, though only d_slow
  // has the type "timeout".
  EXPECT_EQ(
      play(written, format, script),
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?><testsuites>"
      "<testsuite name=\"test\" package=\"test\" id=\"0\" errors=\"0\" failures=\"3\" tests=\"5\" "
      "skipped=\"1\" >"
      "<testcase classname=\"integration\" name=\"a_ok\" time=\"0.25\">"
      "<system-out><![CDATA[hello]]>&#xA;<![CDATA[]]></system-out></testcase>"
      "<testcase classname=\"integration\" name=\"b_failed\" time=\"0\"><failure type=\"assert\"/>"
      "<system-out><![CDATA[boom]]>&#xA;<![CDATA[]]></system-out></testcase>"
      "<testcase classname=\"integration\" name=\"c_msg\" time=\"1\">"
      "<failure message=\"note &quot;x&quot; &lt;y> &amp;\" type=\"assert\"/></testcase>"
      "<testcase classname=\"integration\" name=\"d_slow\" time=\"2.5\"><failure type=\"timeout\"/>"
      "</testcase>"
      "<system-out/><system-err/></testsuite></testsuites>\n");
  // The same format object plays a second, empty run, so no case or count of the first may be left
  // over.
  EXPECT_EQ(play(written, format, {}),
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?><testsuites><testsuite name=\"test\" "
            "package=\"test\" id=\"0\" errors=\"0\" failures=\"0\" tests=\"0\" skipped=\"0\" >"
            "<system-out/><system-err/></testsuite></testsuites>\n");
}

TEST(JunitNames, ByCaseKind) {
  auto names = [](std::string_view name, bridle::CaseKind kind) {
    CaseDescriptor d = *named(name);
    d.kind = kind;
    auto n = bridle::junit_names(d);
    return n.class_name + "|" + n.test_name;
  };
  using bridle::CaseKind;
  EXPECT_EQ(names("a::b::c", CaseKind::unit), "a::b|c");
  EXPECT_EQ(names("solo", CaseKind::unit), "root|solo");
  EXPECT_EQ(names(" src/lib.cpp - add (line 3) ", CaseKind::doc), "src/lib.cpp|add (line 3)");
  EXPECT_EQ(names("a::b", CaseKind::integration), "integration|a::b");
  EXPECT_EQ(names("x", CaseKind::unknown), "unknown|x");
}

}  // namespace

namespace {

// One median feeds both texts, which round and pad it differently.
struct FiguresRow {
  double median_ns;
  double deviation_ns;
  const char* line;
  const char* json_median;
};

TEST(BenchFigures, LineAndJsonNumbers) {
  // The rows sit around the switch at 100: 99.994 keeps two decimals, 100 has none. Median and
  // deviation choose their style separately, so 1,000,000 can stand beside 0.50. The last median
  // takes 15 characters, more than the padded width, and is printed in full.
  const FiguresRow rows[] = {
      {0, 0, "bench:        0.00 ns/iter (+/- 0.00)", "0"},
      {2.704, 0.061, "bench:        2.70 ns/iter (+/- 0.06)", "2.7"},
      {99.994, 12.5, "bench:       99.99 ns/iter (+/- 12.50)", "99.99"},
      {100, 100.4, "bench:         100 ns/iter (+/- 100)", "100"},
      {1234.567, 5678.9, "bench:       1,235 ns/iter (+/- 5,679)", "1234.57"},
      {1e6, 0.5, "bench:   1,000,000 ns/iter (+/- 0.50)", "1000000"},
      {123456789012.0, 1, "bench: 123,456,789,012 ns/iter (+/- 1.00)", "123456789012"},
  };
  for (const auto& row : rows) {
    // The iteration count of 1 is only a filler, as the line does not show it.
    EXPECT_EQ(bridle::bench_figures_text({row.median_ns, row.deviation_ns, 1}), row.line);
    EXPECT_EQ(bridle::nanoseconds_number_text(row.median_ns), row.json_median);
  }
}

}  // namespace
