#include "bridle/harness/debug_text.hpp"

#include <cstdio>
#include <optional>
#include <sstream>

#include "bridle/platform/exception_type.hpp"

namespace bridle {

std::string detail::quote_text(std::string_view text) {
  std::string result = "\"";
  for (char c : text) {
    auto byte = static_cast<unsigned char>(c);
    switch (c) {
      case '"':
        result += "\\\"";
        break;
      case '\\':
        result += "\\\\";
        break;
      case '\n':
        result += "\\n";
        break;
      case '\r':
        result += "\\r";
        break;
      case '\t':
        result += "\\t";
        break;
      default:
        if (byte < 0x20 || byte == 0x7F) {
          char escaped[8];
          std::snprintf(escaped, sizeof escaped, "\\u{%x}", byte);
          result += escaped;
        } else {
          result += c;
        }
    }
  }
  return result + "\"";
}

std::string detail::streamed_text(const void* value, StreamInsertion insert) {
  std::ostringstream text;
  insert(text, value);
  return text.str();
}

std::string detail::number_text(double value) {
  return streamed_text(&value, [](std::ostream& out, const void* number) {
    out << *static_cast<const double*>(number);
  });
}

std::string detail::number_text(long double value) {
  return streamed_text(&value, [](std::ostream& out, const void* number) {
    out << *static_cast<const long double*>(number);
  });
}

std::string detail::pointer_text(const void* value) {
  return streamed_text(value, [](std::ostream& out, const void* address) { out << address; });
}

std::string detail::unprintable_text(const std::type_info& type) {
  if (type == typeid(std::nullopt_t)) return "absent";
  return "<unprintable " + platform::readable_type_name(type) + ">";
}

}  // namespace bridle
