#pragma once

#include <concepts>
#include <optional>
#include <string>
#include <string_view>

namespace harness {

/// The text in double quotes, with quotes, backslashes and control
/// characters escaped.
std::string quote_text(std::string_view text);

/// How values appear in equality and inequality failures.
template <std::integral T>
std::string debug_text(T value) {
  return std::to_string(value);
}

inline std::string debug_text(std::string_view text) { return quote_text(text); }
inline std::string debug_text(const std::string& text) { return quote_text(text); }
inline std::string debug_text(const char* text) { return quote_text(text); }

template <class T>
std::string debug_text(const std::optional<T>& value) {
  return value ? "present(" + debug_text(*value) + ")" : "absent";
}

inline std::string debug_text(std::nullopt_t) { return "absent"; }

}  // namespace harness
