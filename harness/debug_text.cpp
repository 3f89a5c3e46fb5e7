/*
 * Writes the out-of-line part of the values' failure texts: quoting, numbers, pointers,
 * enumerations and type names. The `debug_text` overloads choose a helper by type and pass plain
 * data or a `type_info`. Streaming goes through a function pointer and an untyped address, which
 * keeps <sstream> in this file.
 */
#include "bridle/harness/debug_text.hpp"

#include <charconv>
#include <cstdio>
#include <optional>
#include <sstream>

#include "bridle/platform/exception_type.hpp"

namespace bridle {
namespace {

/// `character` escaped for a quoted text, whose quote is `quote`.
void append_escaped(std::string& text, char character, char quote) {
  // Unsigned, so that bytes from 0x80 up are not negative where `char` is signed. They would
  // otherwise pass the `< 0x20` test; as it is, UTF-8 text is copied unchanged.
  auto byte = static_cast<unsigned char>(character);
  // Only the enclosing quote is escaped: an apostrophe stays bare in a double-quoted text.
  if (character == quote || character == '\\') {
    text += '\\';
    text += character;
  } else if (character == '\n') {
    text += "\\n";
  } else if (character == '\r') {
    text += "\\r";
  } else if (character == '\t') {
    text += "\\t";
  } else if (byte < 0x20 || byte == 0x7F) {
    char escaped[8];
    std::snprintf(escaped, sizeof escaped, "\\u{%x}", byte);
    text += escaped;
  } else {
    text += character;
  }
}

template <class Number>
std::string shortest_text(Number value) {
  char digits[64];
  // Without a format or precision, `to_chars` gives the shortest digits that read back as the same
  // value. It writes no terminator, so the end pointer sets the length.
  auto [end, failure] = std::to_chars(digits, digits + sizeof digits, value);
  if (failure != std::errc()) return "<unprintable number>";
  return std::string(digits, end);
}

/// The name without the namespaces and classes around it: "Color" for
/// "app::(anonymous namespace)::Color".
std::string_view unscoped(std::string_view name) {
  // Separators inside brackets don't count: "Box<app::Color>" stays whole, while in
  // "app::(anonymous namespace)::Color" the start moves to 5, then to 28.
  int depth = 0;
  std::size_t start = 0;
  for (std::size_t i = 0; i < name.size(); ++i) {
    if (name[i] == '<' || name[i] == '(') ++depth;
    if (name[i] == '>' || name[i] == ')') --depth;
    if (depth == 0 && name.substr(i, 2) == "::") start = i + 2;
  }
  return name.substr(start);
}

/// The library's spelling of a few standard names, made short.
std::string short_type_name(std::string name) {
  // Order matters: the full string spelling contains `std::__cxx11::`, so shortening that prefix
  // first would keep the first entry from matching.
  const std::pair<std::string_view, std::string_view> spellings[] = {
      {"std::__cxx11::basic_string<char, std::char_traits<char>, std::allocator<char> >",
       "std::string"},
      {"std::basic_string_view<char, std::char_traits<char> >", "std::string_view"},
      {"std::__cxx11::", "std::"},
  };
  for (const auto& [long_name, short_name] : spellings) {
    for (std::size_t at = name.find(long_name); at != std::string::npos;
         at = name.find(long_name, at + short_name.size())) {
      name.replace(at, long_name.size(), short_name);
    }
  }
  return name;
}

}  // namespace

std::string detail::quote_text(std::string_view text) {
  std::string result = "\"";
  for (char c : text) append_escaped(result, c, '"');
  return result + "\"";
}

std::string detail::quote_character(char character) {
  std::string result = "'";
  append_escaped(result, character, '\'');
  return result + "'";
}

std::string detail::streamed_text(const void* value, StreamInsertion insert) {
  // A new stream for each value, so formatting flags set by one insertion can't affect the next.
  std::ostringstream text;
  insert(text, value);
  return text.str();
}

std::string detail::number_text(float value) { return shortest_text(value); }
std::string detail::number_text(double value) { return shortest_text(value); }
std::string detail::number_text(long double value) { return shortest_text(value); }

std::string detail::pointer_text(const void* value) {
  return streamed_text(value, [](std::ostream& out, const void* address) { out << address; });
}

std::string detail::enumerator_text(const std::type_info& type, std::string_view digits) {
  return std::string(unscoped(platform::readable_type_name(type))) + "(" + std::string(digits) +
         ")";
}

std::string detail::error_code_text(const char* category, int value) {
  return std::string(category) + ":" + std::to_string(value);
}

std::string detail::unprintable_text(const std::type_info& type) {
  // `std::nullopt_t` has no `has_value()`, so it isn't handled as an optional and arrives here;
  // the text matches that of an empty optional.
  if (type == typeid(std::nullopt_t)) return "absent";
  return "<unprintable " + short_type_name(platform::readable_type_name(type)) + ">";
}

}  // namespace bridle
