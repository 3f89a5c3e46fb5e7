/*
 * Builds the escaped text in one pass, without adding the surrounding quotes; bytes from 0x80 up
 * are copied, so UTF-8 sequences stay intact and invalid ones go unnoticed.
 */
#include "bridle/harness/text/json_escape.hpp"

namespace bridle {

std::string json_escape(std::string_view text) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string escaped;
  escaped.reserve(text.size() + 2);
  for (char c : text) {
    auto byte = static_cast<unsigned char>(c);
    switch (byte) {
      case 0x22:
        escaped += "\\\"";
        break;
      case 0x5C:
        escaped += "\\\\";
        break;
      case 0x08:
        escaped += "\\b";
        break;
      case 0x09:
        escaped += "\\t";
        break;
      case 0x0A:
        escaped += "\\n";
        break;
      case 0x0C:
        escaped += "\\f";
        break;
      case 0x0D:
        escaped += "\\r";
        break;
      default:
        if (byte < 0x20 || byte == 0x7F) {
          escaped += "\\u00";
          escaped += kHex[byte >> 4];
          escaped += kHex[byte & 0xF];
        } else {
          escaped += c;
        }
    }
  }
  return escaped;
}

}  // namespace bridle
