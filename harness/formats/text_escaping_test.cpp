/*
 * Checks the text escaping behind the machine-readable reports: JSON strings, CDATA sections and
 * XML attribute values. Each test compares exact output bytes for inputs chosen at the edges of
 * the rules, such as control bytes, invalid UTF-8 and empty lines.
 */
#include <gtest/gtest.h>

#include "bridle/harness/formats/xml_text.hpp"
#include "bridle/harness/text/json_escape.hpp"

namespace {

TEST(JsonEscape, EscapesByTheTable) {
  EXPECT_EQ(bridle::json_escape("\"\\/\b\t\n\f\r"), "\\\"\\\\/\\b\\t\\n\\f\\r");
  // The length is given because the text starts with a NUL byte, at which a plain literal would
  // end.
  EXPECT_EQ(bridle::json_escape(std::string("\x00\x0b\x1f\x7f", 4)),
            "\\u0000\\u000b\\u001f\\u007f");
  // UTF-8 beyond ASCII must pass through unchanged.
  EXPECT_EQ(bridle::json_escape("caf\xC3\xA9 \xEF\xBF\xBD"), "caf\xC3\xA9 \xEF\xBF\xBD");
}

TEST(CdataWrap, SplitsWhatWouldEndTheSectionAndReferencesLineFeeds) {
  // In "x]]>y" the split falls between "]]" and ">", so neither section holds the whole
  // terminator. An empty line gets a section only when it is first or last, which is why "\n\n"
  // yields two sections and not three.
  const std::pair<std::string, std::string> cases[] = {
      {"a\nb\n", "<![CDATA[a]]>&#xA;<![CDATA[b]]>&#xA;<![CDATA[]]>"},
      {"a\n\nb", "<![CDATA[a]]>&#xA;&#xA;<![CDATA[b]]>"},
      {"x]]>y", "<![CDATA[x]]]]><![CDATA[>y]]>"},
      {"<?php", "<![CDATA[<]]><![CDATA[?php]]>"},
      {"a\r\nb", "<![CDATA[a\r]]>&#xA;<![CDATA[b]]>"},
      {"", "<![CDATA[]]>"},
      {"\n\n", "<![CDATA[]]>&#xA;&#xA;<![CDATA[]]>"},
      // The output's own "<![CDATA[" at a line's end stays, inside its section.
      {"<![CDATA[\nx", "<![CDATA[<![CDATA[]]>&#xA;<![CDATA[x]]>"},
      {"<![CDATA[]]>\n", "<![CDATA[<![CDATA[]]]]><![CDATA[>]]>&#xA;<![CDATA[]]>"},
      {"\x1b[31mred\xFF", "<![CDATA[\xEF\xBF\xBD[31mred\xEF\xBF\xBD]]>"},
      {"tab\there \xEF\xBF\xBE", "<![CDATA[tab\there \xEF\xBF\xBD]]>"},
  };
  for (const auto& [input, expected] : cases) EXPECT_EQ(bridle::cdata_wrap(input), expected);
}

TEST(XmlAttribute, EscapesAndReplacesForbiddenCharacters) {
  // ">" and the single quote stay raw, as neither can end a double-quoted value.
  EXPECT_EQ(bridle::xml_attribute("a&b<c>\"d'"), "a&amp;b&lt;c>&quot;d'");
  EXPECT_EQ(bridle::xml_attribute("bell\x07"), "bell\xEF\xBF\xBD");
  EXPECT_EQ(bridle::xml_attribute("two\nlines\r\tend"), "two&#xA;lines&#xD;&#x9;end");
}

}  // namespace
