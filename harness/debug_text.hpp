#pragma once

#include <iosfwd>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeinfo>
#include <utility>

// How values appear in the checks' failure texts. Streaming happens out of
// line, so that a case file pays for no stream header it does not include
// itself.

namespace bridle {
namespace detail {

/// The text in double quotes, with quotes, backslashes and control
/// characters escaped.
std::string quote_text(std::string_view text);

/// A result holding a value or an error, as `std::expected` does. The checks
/// recognise the standard types by their shape, so that a case file pays
/// for <expected> and <optional> only where it uses them.
template <class Result>
concept ExpectedLike = requires(const Result& result) {
  typename Result::value_type;
  result.has_value();
  result.error();
};

/// A value that may be absent, as `std::optional` is.
template <class Optional>
concept OptionalLike = !ExpectedLike<Optional> && requires(const Optional& value) {
  typename Optional::value_type;
  value.has_value();
  *value;
};

/// Writes the value at `value` to a stream, as the value's type does.
using StreamInsertion = void (*)(std::ostream& out, const void* value);

/// What `insert` writes for `value`, on a stream in its default state.
std::string streamed_text(const void* value, StreamInsertion insert);

std::string number_text(double value);
std::string number_text(long double value);
std::string pointer_text(const void* value);

/// "<unprintable Type>", for a value whose type cannot be written; "absent"
/// for `std::nullopt`.
std::string unprintable_text(const std::type_info& type);

}  // namespace detail

/// Integers in decimal (`bool` and `char` too).
template <class T>
requires std::is_integral_v<T> std::string debug_text(T value) { return std::to_string(value); }

/// Floating-point values as a stream writes them by default.
inline std::string debug_text(double value) { return detail::number_text(value); }
inline std::string debug_text(long double value) { return detail::number_text(value); }

inline std::string debug_text(std::string_view text) { return detail::quote_text(text); }
inline std::string debug_text(const std::string& text) { return detail::quote_text(text); }
inline std::string debug_text(const char* text) { return detail::quote_text(text); }

/// Object pointers as their address (a pointer to characters is a text).
template <class T>
requires(std::is_object_v<T> && !std::is_convertible_v<T*, std::string_view>) std::string
    debug_text(T* pointer) {
  return detail::pointer_text(pointer);
}

inline std::string debug_text(std::nullptr_t) { return "nullptr"; }

/// An optional value as "present(value)" or "absent" (as `std::nullopt` is).
template <detail::OptionalLike Optional>
std::string debug_text(const Optional& value) {
  return value.has_value() ? "present(" + debug_text(*value) + ")" : "absent";
}

/// Any other value: as its stream insertion writes it; an unscoped
/// enumeration without one as its number; and a placeholder naming the type
/// for the rest.
template <class T>
requires(!std::is_arithmetic_v<T> && !std::is_pointer_v<T> && !detail::OptionalLike<T> &&
         !std::is_convertible_v<const T&, std::string_view>) std::string
    debug_text(const T& value) {
  if constexpr (requires(std::ostream & out) { out << value; }) {
    return detail::streamed_text(&value, [](std::ostream& out, const void* streamed) {
      out << *static_cast<const T*>(streamed);
    });
  } else if constexpr (std::is_enum_v<T> && std::is_convertible_v<T, int>) {
    return std::to_string(std::to_underlying(value));
  } else {
    return detail::unprintable_text(typeid(T));
  }
}

}  // namespace bridle
