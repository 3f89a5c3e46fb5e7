#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace bridle {

/// One piece of an XML document as it streams.
struct XmlEvent {
  enum class Kind { start, end, text };
  Kind kind = Kind::text;
  /// The element's name, for `start` and `end`.
  std::string name;
  /// For `start`: the attributes in document order, values with their
  /// references replaced.
  std::vector<std::pair<std::string, std::string>> attributes;
  /// For `text`: character data between tags, references replaced, CDATA
  /// sections as they stand.
  std::string text;

  /// The attribute's value; empty when the element has none of that name.
  std::string_view attribute(std::string_view key) const;
};

/// Reads the XML that test frameworks' reporters write, chunk by chunk. It
/// knows elements, attributes, character and entity references, CDATA,
/// comments and processing instructions, and no DTD: enough for reporters,
/// which write no more. A self-closing element gives a `start` and an `end`.
/// Text is given when the tag after it arrives (or at `finish`), so an element
/// split across chunks is held, never given in halves.
class XmlStream {
 public:
  /// The events the bytes complete.
  std::vector<XmlEvent> feed(std::string_view bytes);
  /// The text still held once the stream has ended; an unfinished tag is
  /// dropped, as its writer never finished it.
  std::vector<XmlEvent> finish();

 private:
  /// Reads one complete piece off the front of `text` and returns its
  /// length; 0 when the front is not complete yet.
  static std::size_t take_piece(std::string_view text, std::vector<XmlEvent>& events);
  std::string pending_;
};

/// Calls `each` with every event of a whole document, in order, reading it
/// in slices: a listing of thousands of cases never stands as events all at
/// once, whose memory would cost more than reading them.
template <class Each>
void for_each_xml_event(std::string_view document, Each&& each) {
  constexpr std::size_t kSlice = 64 * 1024;
  XmlStream xml;
  for (std::size_t at = 0; at < document.size(); at += kSlice)
    for (const auto& event : xml.feed(document.substr(at, kSlice))) each(event);
  for (const auto& event : xml.finish()) each(event);
}

/// Text with XML's character and predefined entity references replaced;
/// an unknown reference is kept as written.
std::string xml_unescape(std::string_view text);

}  // namespace bridle
