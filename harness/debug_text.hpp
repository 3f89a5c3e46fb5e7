#pragma once

#include <concepts>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <typeinfo>

#include "bridle/platform/exception_type.hpp"

namespace bridle {

namespace detail {

/// The text in double quotes, with quotes, backslashes and control
/// characters escaped.
std::string quote_text(std::string_view text);

}  // namespace detail

/// How values appear in equality and inequality failures.
template <std::integral T>
std::string debug_text(T value) {
  return std::to_string(value);
}

inline std::string debug_text(std::string_view text) { return detail::quote_text(text); }
inline std::string debug_text(const std::string& text) { return detail::quote_text(text); }
inline std::string debug_text(const char* text) { return detail::quote_text(text); }

template <class T>
std::string debug_text(const std::optional<T>& value) {
  return value ? "present(" + debug_text(*value) + ")" : "absent";
}

inline std::string debug_text(std::nullopt_t) { return "absent"; }

/// Any other value: as its stream insertion writes it, or, for a type that
/// has none, a placeholder naming the type.
template <class T>
requires(!std::integral<T> && !std::convertible_to<const T&, std::string_view>) std::string
    debug_text(const T& value) {
  if constexpr (requires(std::ostream & out) { out << value; }) {
    std::ostringstream text;
    text << value;
    return text.str();
  } else {
    return "<unprintable " + platform::readable_type_name(typeid(T)) + ">";
  }
}

}  // namespace bridle
