#include "bridle/harness/adoption/gtest_document.hpp"

#include <gtest/gtest.h>

namespace bridle::adoption {
namespace {

using Kind = RecordedPart::Kind;

TEST(GoogleTestDocumentText, EscapesAsGoogleTestDoes) {
  struct Row {
    std::string text;
    std::string attribute;
    std::string body;
    std::string json;
  };
  const Row rows[] = {
      {"plain", "plain", "plain", "plain"},
      {"a<b>&'\"", "a&lt;b&gt;&amp;&apos;&quot;", "a&lt;b&gt;&amp;'\"", "a<b>&'\\\""},
      {"1\n2\t3\r", "1&#x0A;2&#x09;3&#x0D;", "1\n2\t3\r", "1\\n2\\t3\\r"},
      {"\x01z\x1f", "z", "z", "\\u0001z\\u001F"},
      {"/\\\b\f", "/\\", "/\\", "\\/\\\\\\b\\f"},
      {"\xc3\xa9", "\xc3\xa9", "\xc3\xa9", "\\u00C3\\u00A9"},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(googletest_xml_escape(row.text, true), row.attribute) << row.text;
    EXPECT_EQ(googletest_xml_escape(row.text, false), row.body) << row.text;
    EXPECT_EQ(googletest_json_escape(row.text), row.json) << row.text;
  }
  EXPECT_EQ(googletest_cdata("a]]>b\x02]]>"), "<![CDATA[a]]>]]&gt;<![CDATA[b]]>]]&gt;<![CDATA[]]>");
}

TEST(GoogleTestDocumentText, GivesTimesAndPlacesAsGoogleTestDoes) {
  const std::pair<std::int64_t, std::string> times[] = {
      {0, "0"}, {1, "0.001"}, {12, "0.012"}, {1500, "1.5"}, {1234567, "1234.57"}};
  for (const auto& [ms, text] : times) EXPECT_EQ(googletest_seconds(ms), text) << ms;
  EXPECT_EQ(googletest_location({Kind::failure, "a.cc", 7, ""}), "a.cc:7");
  EXPECT_EQ(googletest_location({Kind::failure, "a.cc", -1, ""}), "a.cc");
  EXPECT_EQ(googletest_location({Kind::failure, std::nullopt, 7, ""}), "unknown file");
}

/// A suite with a failing test (its message with a stack trace), a
/// skipped one, a disabled one, a parameterised one with a property, and
/// one that failed a try before it passed; a second suite that never ran.
Document sample_document() {
  DocumentTest failing{"Fails", {}, {}, "t.cc", 3, false, true, "2027-01-04T00:00:01.000", 2};
  failing.parts = {{Kind::failure, "t.cc", 4, "Expected equality\nStack trace:\nframe"}};
  failing.output = "printed\n";
  DocumentTest skipping{"Skips", {}, {}, "t.cc", 9, false, true, "2027-01-04T00:00:01.002", 0};
  skipping.parts = {{Kind::skip, "t.cc", 10, "not today"}};
  DocumentTest disabled{"DISABLED_Off", {}, {}, "t.cc", 12, true, false, "1970-01-01T00:00:00.000"};
  DocumentTest param{"P/0", "4", "int", "t.cc", 20, false, true, "2027-01-04T00:00:01.002", 1};
  param.properties = {{"key", "a\"b"}};
  DocumentTest flaky{"Flaky", {}, {}, "t.cc", 30, false, true, "2027-01-04T00:00:01.003", 0};
  flaky.retries = {{true, "t.cc:31\nfirst", "t.cc:31\nfirst\n", "out"}};
  Document document{"2027-01-04T00:00:00.999", 5, std::nullopt, {}};
  document.suites.push_back({"S",
                             "2027-01-04T00:00:01.000",
                             3,
                             {{"owner", "a<b"}},
                             {failing, skipping, disabled, param, flaky}});
  document.suites.push_back({"Off", "1970-01-01T00:00:00.000", 0, {}, {disabled}});
  return document;
}

TEST(GoogleTestDocument, IsGoogleTestsXml) {
  EXPECT_EQ(googletest_xml(sample_document()),
            R"(<?xml version="1.0" encoding="UTF-8"?>
<testsuites tests="6" failures="1" disabled="2" errors="0" time="0.005" timestamp="2027-01-04T00:00:00.999" name="AllTests">
  <testsuite name="S" tests="5" failures="1" disabled="1" skipped="1" errors="0" time="0.003" timestamp="2027-01-04T00:00:01.000" owner="a&lt;b">
    <testcase name="Fails" file="t.cc" line="3" status="run" result="completed" time="0.002" timestamp="2027-01-04T00:00:01.000" classname="S">
      <failure message="t.cc:4&#x0A;Expected equality" type=""><![CDATA[t.cc:4
Expected equality
Stack trace:
frame]]></failure>
      <system-out><![CDATA[printed
]]></system-out>
    </testcase>
    <testcase name="Skips" file="t.cc" line="9" status="run" result="skipped" time="0" timestamp="2027-01-04T00:00:01.002" classname="S">
      <skipped message="t.cc:10&#x0A;not today"><![CDATA[t.cc:10
not today]]></skipped>
    </testcase>
    <testcase name="DISABLED_Off" file="t.cc" line="12" status="notrun" result="suppressed" time="0" timestamp="1970-01-01T00:00:00.000" classname="S" />
    <testcase name="P/0" value_param="4" type_param="int" file="t.cc" line="20" status="run" result="completed" time="0.001" timestamp="2027-01-04T00:00:01.002" classname="S">
      <properties>
        <property name="key" value="a&quot;b"/>
      </properties>
    </testcase>
    <testcase name="Flaky" file="t.cc" line="30" status="run" result="completed" time="0" timestamp="2027-01-04T00:00:01.003" classname="S">
      <flakyFailure message="t.cc:31&#x0A;first" type=""><stackTrace><![CDATA[t.cc:31
first
]]></stackTrace><system-out><![CDATA[out]]></system-out></flakyFailure>
    </testcase>
  </testsuite>
  <testsuite name="Off" tests="1" failures="0" disabled="1" skipped="0" errors="0" time="0" timestamp="1970-01-01T00:00:00.000">
    <testcase name="DISABLED_Off" file="t.cc" line="12" status="notrun" result="suppressed" time="0" timestamp="1970-01-01T00:00:00.000" classname="Off" />
  </testsuite>
</testsuites>
)");
}

TEST(GoogleTestDocument, IsGoogleTestsJson) {
  Document document = sample_document();
  document.random_seed = 42;
  document.suites.erase(document.suites.begin() + 1);
  document.suites[0].tests.resize(4);
  EXPECT_EQ(googletest_json(document), R"({
  "tests": 4,
  "failures": 1,
  "disabled": 1,
  "errors": 0,
  "random_seed": 42,
  "timestamp": "2027-01-04T00:00:00Z",
  "time": "0.005s",
  "name": "AllTests",
  "testsuites": [
    {
      "name": "S",
      "tests": 4,
      "failures": 1,
      "disabled": 1,
      "errors": 0,
      "timestamp": "2027-01-04T00:00:01Z",
      "time": "0.003s",
      "owner": "a<b",
      "testsuite": [
        {
          "name": "Fails",
          "file": "t.cc",
          "line": 3,
          "status": "RUN",
          "result": "COMPLETED",
          "timestamp": "2027-01-04T00:00:01Z",
          "time": "0.002s",
          "classname": "S",
          "failures": [
            {
              "failure": "t.cc:4\nExpected equality\nStack trace:\nframe",
              "type": ""
            }
          ]
        },
        {
          "name": "Skips",
          "file": "t.cc",
          "line": 9,
          "status": "RUN",
          "result": "SKIPPED",
          "timestamp": "2027-01-04T00:00:01Z",
          "time": "0s",
          "classname": "S"
        },
        {
          "name": "DISABLED_Off",
          "file": "t.cc",
          "line": 12,
          "status": "NOTRUN",
          "result": "SUPPRESSED",
          "timestamp": "1970-01-01T00:00:00Z",
          "time": "0s",
          "classname": "S"
        },
        {
          "name": "P\/0",
          "value_param": "4",
          "type_param": "int",
          "file": "t.cc",
          "line": 20,
          "status": "RUN",
          "result": "COMPLETED",
          "timestamp": "2027-01-04T00:00:01Z",
          "time": "0.001s",
          "classname": "S",
          "key": "a\"b"
        }
      ]
    }
  ]
}
)");
}

}  // namespace
}  // namespace bridle::adoption
