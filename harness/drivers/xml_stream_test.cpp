#include "bridle/harness/drivers/xml_stream.hpp"

#include <gtest/gtest.h>

using namespace std::string_literals;

namespace {

using bridle::XmlEvent;
using bridle::XmlStream;

/// The events as one line each: `<name a=v>`, `</name>`, `"text"`.
std::string events_text(std::string_view document, std::size_t chunk) {
  XmlStream xml;
  std::string out;
  auto add = [&out](const std::vector<XmlEvent>& events) {
    for (const auto& event : events) {
      if (event.kind == XmlEvent::Kind::start) {
        out += "<" + event.name;
        for (const auto& [key, value] : event.attributes) out += " " + key + "=" + value;
        out += ">\n";
      } else if (event.kind == XmlEvent::Kind::end) {
        out += "</" + event.name + ">\n";
      } else {
        out += "\"" + event.text + "\"\n";
      }
    }
  };
  for (std::size_t at = 0; at < document.size(); at += chunk)
    add(xml.feed(document.substr(at, chunk)));
  add(xml.finish());
  return out;
}

struct Row {
  std::string_view document;
  std::string_view events;
};

constexpr Row kRows[] = {
    {"<?xml version=\"1.0\"?><a x=\"1\" y='two'/>", "<a x=1 y=two>\n</a>\n"},
    {"<a><b>text</b></a>", "<a>\n<b>\n\"text\"\n</b>\n</a>\n"},
    // A `>` or `/>` inside a quoted value is part of it.
    {"<a v=\"1 > 0\" w='/>'></a>", "<a v=1 > 0 w=/>>\n</a>\n"},
    {"<a v=\"&lt;&amp;&quot;&#65;&#x263A;&bogus;\"/>", "<a v=<&\"A\u263a&bogus;>\n</a>\n"},
    {"<t>7 &lt; 5 &amp;&amp; x</t>", "<t>\n\"7 < 5 && x\"\n</t>\n"},
    // Comments are dropped; CDATA stands as written, `<` and all.
    {"<t><!-- a <b> comment --><![CDATA[x < y ]] ]]></t>", "<t>\n\"x < y ]] \"\n</t>\n"},
    {"<t>ünïcödé</t>", "<t>\n\"ünïcödé\"\n</t>\n"},
    {"<a\n  name=\"spread\"\n  line=\"3\"\n/>", "<a name=spread line=3>\n</a>\n"},
    // Text left when the stream ends is given; an unfinished tag is not.
    {"<a>left", "<a>\n\"left\"\n"},
    {"<a><b name=\"cut", "<a>\n"},
};

// However the document is cut, the events are the same.
TEST(XmlStream, GivesTheSameEventsInAnyChunks) {
  for (const auto& row : kRows) {
    for (std::size_t chunk = 1; chunk <= row.document.size(); ++chunk)
      EXPECT_EQ(events_text(row.document, chunk), row.events) << row.document << " in " << chunk;
  }
}

TEST(XmlStream, ReplacesReferences) {
  EXPECT_EQ(bridle::xml_unescape("a &amp; b &#x1F600; &#0; & c &;"), "a & b \U0001F600 \0 & c &;"s);
}

}  // namespace
