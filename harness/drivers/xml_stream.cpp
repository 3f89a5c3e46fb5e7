#include "bridle/harness/drivers/xml_stream.hpp"

#include <charconv>
#include <cstdint>

namespace bridle {

namespace {

void append_code_point(std::string& out, std::uint32_t code) {
  if (code < 0x80) {
    out += static_cast<char>(code);
  } else if (code < 0x800) {
    out += static_cast<char>(0xC0 | (code >> 6));
    out += static_cast<char>(0x80 | (code & 0x3F));
  } else if (code < 0x10000) {
    out += static_cast<char>(0xE0 | (code >> 12));
    out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (code & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (code >> 18));
    out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (code & 0x3F));
  }
}

/// The replacement of one reference's body (between `&` and `;`), if known.
bool append_reference(std::string& out, std::string_view body) {
  static constexpr std::pair<std::string_view, char> kEntities[] = {
      {"lt", '<'}, {"gt", '>'}, {"amp", '&'}, {"quot", '"'}, {"apos", '\''}};
  for (auto [entity, character] : kEntities) {
    if (body == entity) {
      out += character;
      return true;
    }
  }
  if (body.size() < 2 || body[0] != '#') return false;
  const bool hexadecimal = body[1] == 'x' || body[1] == 'X';
  const auto digits = body.substr(hexadecimal ? 2 : 1);
  std::uint32_t code = 0;
  const auto [end, error] =
      std::from_chars(digits.data(), digits.data() + digits.size(), code, hexadecimal ? 16 : 10);
  if (digits.empty() || error != std::errc{} || end != digits.data() + digits.size() ||
      code > 0x10FFFF)
    return false;
  append_code_point(out, code);
  return true;
}

bool is_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

/// The end of a tag that starts at `text[0] == '<'`: the index of its `>`,
/// outside quoted attribute values; npos while it has not arrived.
std::size_t tag_end(std::string_view text) {
  char quote = 0;
  for (std::size_t i = 1; i < text.size(); ++i) {
    const char c = text[i];
    if (quote != 0) {
      if (c == quote) quote = 0;
    } else if (c == '"' || c == '\'') {
      quote = c;
    } else if (c == '>') {
      return i;
    }
  }
  return std::string_view::npos;
}

std::size_t name_end(std::string_view text, std::size_t from) {
  while (from < text.size() && !is_space(text[from]) && text[from] != '/' && text[from] != '=' &&
         text[from] != '>')
    ++from;
  return from;
}

/// A start tag's body, between `<` and `>` (without a closing `/`).
XmlEvent parse_start_tag(std::string_view body) {
  XmlEvent event;
  event.kind = XmlEvent::Kind::start;
  std::size_t at = name_end(body, 0);
  event.name = body.substr(0, at);
  while (true) {
    while (at < body.size() && is_space(body[at])) ++at;
    if (at >= body.size()) break;
    const std::size_t key_end = name_end(body, at);
    if (key_end == at) break;
    std::string key{body.substr(at, key_end - at)};
    at = key_end;
    while (at < body.size() && is_space(body[at])) ++at;
    if (at >= body.size() || body[at] != '=') {
      event.attributes.emplace_back(std::move(key), "");
      continue;
    }
    ++at;
    while (at < body.size() && is_space(body[at])) ++at;
    if (at >= body.size() || (body[at] != '"' && body[at] != '\'')) break;
    const char quote = body[at++];
    const std::size_t value_end = body.find(quote, at);
    if (value_end == std::string_view::npos) break;
    event.attributes.emplace_back(std::move(key), xml_unescape(body.substr(at, value_end - at)));
    at = value_end + 1;
  }
  return event;
}

void add_text(std::vector<XmlEvent>& events, std::string text) {
  if (text.empty()) return;
  if (!events.empty() && events.back().kind == XmlEvent::Kind::text) {
    events.back().text += text;
    return;
  }
  XmlEvent event;
  event.text = std::move(text);
  events.push_back(std::move(event));
}

}  // namespace

std::string_view XmlEvent::attribute(std::string_view key) const {
  for (const auto& [name, value] : attributes)
    if (name == key) return value;
  return {};
}

std::string xml_unescape(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  std::size_t at = 0;
  while (at < text.size()) {
    const std::size_t amp = text.find('&', at);
    if (amp == std::string_view::npos) break;
    out += text.substr(at, amp - at);
    const std::size_t semicolon = text.find(';', amp);
    if (semicolon == std::string_view::npos ||
        !append_reference(out, text.substr(amp + 1, semicolon - amp - 1))) {
      out += '&';
      at = amp + 1;
      continue;
    }
    at = semicolon + 1;
  }
  out += text.substr(at);
  return out;
}

std::size_t XmlStream::take_piece(std::string_view text, std::vector<XmlEvent>& events) {
  if (text.empty()) return 0;
  if (text[0] != '<') {
    const std::size_t next = text.find('<');
    if (next == std::string_view::npos) return 0;
    add_text(events, xml_unescape(text.substr(0, next)));
    return next;
  }
  // Markup whose end is a fixed string: comments, CDATA, instructions.
  struct Enclosed {
    std::string_view open, close;
  };
  static constexpr Enclosed kEnclosed[] = {
      {"<!--", "-->"}, {"<![CDATA[", "]]>"}, {"<?", "?>"}, {"<!", ">"}};
  for (auto [open, close] : kEnclosed) {
    if (text.size() < open.size()) {
      if (open.starts_with(text)) return 0;
      continue;
    }
    if (!text.starts_with(open)) continue;
    const std::size_t end = text.find(close, open.size());
    if (end == std::string_view::npos) return 0;
    if (open == "<![CDATA[")
      add_text(events, std::string{text.substr(open.size(), end - open.size())});
    return end + close.size();
  }
  const std::size_t end = tag_end(text);
  if (end == std::string_view::npos) return 0;
  std::string_view body = text.substr(1, end - 1);
  if (body.starts_with('/')) {
    XmlEvent event;
    event.kind = XmlEvent::Kind::end;
    const auto name = body.substr(1);
    event.name = name.substr(0, name_end(name, 0));
    events.push_back(std::move(event));
  } else {
    const bool closes_itself = body.ends_with('/');
    if (closes_itself) body.remove_suffix(1);
    events.push_back(parse_start_tag(body));
    if (closes_itself) {
      XmlEvent event;
      event.kind = XmlEvent::Kind::end;
      event.name = events.back().name;
      events.push_back(std::move(event));
    }
  }
  return end + 1;
}

std::vector<XmlEvent> XmlStream::feed(std::string_view bytes) {
  pending_ += bytes;
  std::vector<XmlEvent> events;
  std::size_t consumed = 0;
  while (const std::size_t taken = take_piece(std::string_view{pending_}.substr(consumed), events))
    consumed += taken;
  pending_.erase(0, consumed);
  return events;
}

std::vector<XmlEvent> XmlStream::finish() {
  std::vector<XmlEvent> events;
  if (!pending_.empty() && pending_[0] != '<') add_text(events, xml_unescape(pending_));
  pending_.clear();
  return events;
}

}  // namespace bridle
