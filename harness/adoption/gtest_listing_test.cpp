#include "bridle/harness/adoption/gtest_listing.hpp"

#include <gtest/gtest.h>

namespace {

using bridle::adoption::ListedSuite;
using bridle::adoption::ListedTest;

// As GoogleTest's PrintOnOneLine: the cut comes once 250 characters are
// printed and more follow, a line end counting as its two characters.
TEST(GoogleTestListing, ParametersOnOneLineCutAfter250Characters) {
  const std::string x249(249, 'x');
  const std::string x250(250, 'x');
  const std::pair<std::string, std::string> rows[] = {
      {"", ""},
      {"int", "int"},
      {"\"a\"\n\"b\"\n", "\"a\"\\n\"b\"\\n"},
      {x250, x250},
      {x250 + "y", x250 + "..."},
      {x249 + "y", x249 + "y"},
      {x249 + "\n", x249 + "\\n"},
      {x249 + "\nz", x249 + "\\n..."},
      {x250 + "\n", x250 + "..."},
  };
  for (const auto& [parameter, expected] : rows) {
    EXPECT_EQ(bridle::adoption::googletest_one_line(parameter), expected)
        << parameter.size() << " characters";
  }
}

/// A typed test, a test with a value parameter that XML and JSON escape,
/// a test the filter leaves out and a suite with none left.
std::vector<ListedSuite> listed_suites() {
  return {
      {"Typed/0",
       {{"HasASize", std::nullopt, "std::pair<int, char>", "t.cc", 7},
        {"Skipped", std::nullopt, "std::pair<int, char>", "t.cc", 9, false}}},
      {"Words/Valued", {{"IsShort/0", "\"a&b\"\n", std::nullopt, "dir/v.cc", 12}}},
      {"Empty", {{"Out", std::nullopt, std::nullopt, "e.cc", 1, false}}},
  };
}

TEST(GoogleTestListing, XmlDocumentIsGoogleTests) {
  EXPECT_EQ(bridle::adoption::googletest_xml_listing(listed_suites()),
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
            "<testsuites tests=\"4\" name=\"AllTests\">\n"
            "  <testsuite name=\"Typed/0\" tests=\"1\">\n"
            "    <testcase name=\"HasASize\" type_param=\"std::pair&lt;int, char&gt;\" "
            "file=\"t.cc\" line=\"7\" />\n"
            "  </testsuite>\n"
            "  <testsuite name=\"Words/Valued\" tests=\"1\">\n"
            "    <testcase name=\"IsShort/0\" value_param=\"&quot;a&amp;b&quot;&#x0A;\" "
            "file=\"dir/v.cc\" line=\"12\" />\n"
            "  </testsuite>\n"
            "  <testsuite name=\"Empty\" tests=\"0\">\n"
            "  </testsuite>\n"
            "</testsuites>\n");
}

TEST(GoogleTestListing, JsonDocumentIsGoogleTests) {
  EXPECT_EQ(bridle::adoption::googletest_json_listing(listed_suites()),
            "{\n"
            "  \"tests\": 4,\n"
            "  \"name\": \"AllTests\",\n"
            "  \"testsuites\": [\n"
            "    {\n"
            "      \"name\": \"Typed\\/0\",\n"
            "      \"tests\": 1,\n"
            "      \"testsuite\": [\n"
            "        {\n"
            "          \"name\": \"HasASize\",\n"
            "          \"type_param\": \"std::pair<int, char>\",\n"
            "          \"file\": \"t.cc\",\n"
            "          \"line\": 7\n"
            "        }\n"
            "      ]\n"
            "    },\n"
            "    {\n"
            "      \"name\": \"Words\\/Valued\",\n"
            "      \"tests\": 1,\n"
            "      \"testsuite\": [\n"
            "        {\n"
            "          \"name\": \"IsShort\\/0\",\n"
            "          \"value_param\": \"\\\"a&b\\\"\\n\",\n"
            "          \"file\": \"dir\\/v.cc\",\n"
            "          \"line\": 12\n"
            "        }\n"
            "      ]\n"
            "    },\n"
            "    {\n"
            "      \"name\": \"Empty\",\n"
            "      \"tests\": 0,\n"
            "      \"testsuite\": [\n"
            "\n"
            "      ]\n"
            "    }\n"
            "  ]\n"
            "}\n");
}

}  // namespace
