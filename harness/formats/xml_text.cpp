#include "bridle/harness/formats/xml_text.hpp"

#include "bridle/harness/text/utf8.hpp"

namespace bridle {
namespace {

constexpr std::string_view kReplacement = "\xEF\xBF\xBD";

std::string replace_all(std::string_view text, std::string_view from, std::string_view to) {
  std::string result;
  result.reserve(text.size());
  std::size_t start = 0;
  for (std::size_t at = text.find(from); at != std::string_view::npos;
       at = text.find(from, start)) {
    result.append(text.substr(start, at - start));
    result.append(to);
    start = at + from.size();
  }
  result.append(text.substr(start));
  return result;
}

bool is_forbidden_control(unsigned char byte) {
  return byte < 0x20 && byte != '\t' && byte != '\n' && byte != '\r';
}

}  // namespace

std::string replace_xml_forbidden(std::string_view text) {
  std::string result;
  result.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    auto byte = static_cast<unsigned char>(text[i]);
    if (is_forbidden_control(byte)) {
      result += kReplacement;
    } else if (byte == 0xEF && text.substr(i, 2) == "\xEF\xBF" && i + 2 < text.size() &&
               (text[i + 2] == '\xBE' || text[i + 2] == '\xBF')) {
      // U+FFFE and U+FFFF
      result += kReplacement;
      i += 2;
    } else {
      result += text[i];
    }
  }
  return result;
}

std::string xml_attribute(std::string_view text) {
  std::string result;
  // A name or a message may hold any bytes; the document must stay UTF-8.
  for (char c : replace_xml_forbidden(decode_utf8_lossy(text))) {
    switch (c) {
      case '&':
        result += "&amp;";
        break;
      case '<':
        result += "&lt;";
        break;
      case '"':
        result += "&quot;";
        break;
      // A parser turns these, written raw, into spaces (attribute value
      // normalisation); as references they come back as they were.
      case '\n':
        result += "&#xA;";
        break;
      case '\r':
        result += "&#xD;";
        break;
      case '\t':
        result += "&#x9;";
        break;
      default:
        result += c;
    }
  }
  return result;
}

std::string cdata_wrap(std::string_view bytes) {
  std::string text = replace_xml_forbidden(decode_utf8_lossy(bytes));
  text = replace_all(text, "]]>", "]]]]><![CDATA[>");
  text = replace_all(text, "<?", "<]]><![CDATA[?");

  // Each line feed becomes a reference between sections. A line between two
  // line feeds that is empty gets no section at all. Those are the only empty
  // sections left out: removing every "<![CDATA[]]>" from the text afterwards
  // would also eat the output's own "<![CDATA[" at the end of a line, together
  // with the "]]>" that closes its section.
  std::string wrapped;
  wrapped.reserve(text.size() + 16);
  std::size_t start = 0;
  for (bool first = true;; first = false) {
    const std::size_t end = text.find('\n', start);
    const bool last = end == std::string::npos;
    const std::string_view line = std::string_view(text).substr(start, end - start);
    if (first || last || !line.empty()) {
      wrapped.append("<![CDATA[").append(line).append("]]>");
    }
    if (last) break;
    wrapped.append("&#xA;");
    start = end + 1;
  }
  return wrapped;
}

}  // namespace bridle
