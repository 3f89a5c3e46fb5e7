#pragma once

#include <concepts>
#include <cstddef>
#include <iosfwd>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeinfo>
#include <utility>

// How values appear in the checks' failure texts. Streaming and the
// printing of standard types happen out of line, so that a case file pays
// for no stream header it does not include itself.

namespace bridle {

/// Prints a type of yours in every check's failure text, ahead of its
/// `operator<<` if it has one:
///
///     template <> struct bridle::Printer<Money> {
///       static std::string text(const Money& money);
///     };
template <class T>
struct Printer;

namespace detail {

/// The text in double quotes, with quotes, backslashes and control
/// characters escaped.
std::string quote_text(std::string_view text);
/// The character in single quotes, escaped as `quote_text` escapes.
std::string quote_character(char character);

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

/// Texts and other sequences that a failure text quotes whole.
template <class T>
concept TextLike = std::is_convertible_v<const T&, std::string_view>;

template <class T>
concept RangeLike = !TextLike<T> && requires(const T& range) { range.begin() != range.end(); };

/// A pair, a tuple or an array of fixed size.
template <class T>
concept TupleLike = requires { std::tuple_size<T>::value; };

template <class T>
concept VariantLike = requires(const T& variant) {
  variant.index();
  variant.valueless_by_exception();
};

/// `std::error_code` and `std::error_condition`, whose stream insertion
/// needs the whole of <ostream> where it is used.
template <class T>
concept ErrorCodeLike = requires(const T& code) {
  code.category().name();
  code.value();
  code.message();
};

/// `std::bitset`, likewise.
template <class T>
concept BitsetLike = requires(const T& bits) {
  bits.to_string();
  bits.count();
  bits.all();
};

template <class T>
concept HasPrinter = requires(const T& value) {
  { Printer<T>::text(value) } -> std::convertible_to<std::string>;
};

/// Whether the program specialised `Printer` for the type: only then is
/// the primary template, never defined, a complete type.
template <class T>
concept SpecialisesPrinter = requires { sizeof(Printer<T>); };

/// Writes the value at `value` to a stream, as the value's type does.
using StreamInsertion = void (*)(std::ostream& out, const void* value);

/// What `insert` writes for `value`, on a stream in its default state.
std::string streamed_text(const void* value, StreamInsertion insert);

/// The shortest text that reads back as the same number.
std::string number_text(float value);
std::string number_text(double value);
std::string number_text(long double value);
std::string pointer_text(const void* value);
/// "Color(2)": the type's name without its scope, and the value's digits.
std::string enumerator_text(const std::type_info& type, std::string_view digits);
std::string error_code_text(const char* category, int value);

/// "<unprintable Type>", for a value whose type cannot be written; "absent"
/// for `std::nullopt`.
std::string unprintable_text(const std::type_info& type);

}  // namespace detail

// Every overload is declared before any is defined, so that printing an
// element finds all of them.
inline std::string debug_text(bool value) { return value ? "true" : "false"; }
inline std::string debug_text(char value) { return detail::quote_character(value); }

/// Other integers in decimal.
template <class T>
  requires(std::is_integral_v<T> && !std::is_same_v<T, bool> && !std::is_same_v<T, char>)
std::string debug_text(T value) {
  return std::to_string(value);
}

inline std::string debug_text(float value) { return detail::number_text(value); }
inline std::string debug_text(double value) { return detail::number_text(value); }
inline std::string debug_text(long double value) { return detail::number_text(value); }

inline std::string debug_text(std::string_view text) { return detail::quote_text(text); }
inline std::string debug_text(const std::string& text) { return detail::quote_text(text); }
/// A C string as its text; a null one as "nullptr".
inline std::string debug_text(const char* text) {
  return text != nullptr ? detail::quote_text(text) : "nullptr";
}

/// Object pointers as their address (a pointer to characters is a text).
template <class T>
  requires(std::is_object_v<T> && !std::is_convertible_v<T*, std::string_view>)
std::string debug_text(T* pointer);

inline std::string debug_text(std::nullptr_t) { return "nullptr"; }

/// An optional value as "present(value)" or "absent" (as `std::nullopt` is).
template <detail::OptionalLike Optional>
std::string debug_text(const Optional& value);

/// Any other value: through its `Printer`, or as its stream insertion writes
/// it; an enumeration as "Type(value)"; a range as "[a, b]"; a pair or tuple
/// as "(a, b)"; a variant as the value it holds; and a placeholder naming
/// the type for the rest.
template <class T>
  requires(!std::is_arithmetic_v<T> && !std::is_pointer_v<T> && !detail::OptionalLike<T> &&
           !detail::TextLike<T>)
std::string debug_text(const T& value);

template <class T>
  requires(std::is_object_v<T> && !std::is_convertible_v<T*, std::string_view>)
std::string debug_text(T* pointer) {
  return detail::pointer_text(pointer);
}

template <detail::OptionalLike Optional>
std::string debug_text(const Optional& value) {
  return value.has_value() ? "present(" + debug_text(*value) + ")" : "absent";
}

namespace detail {

template <class Tuple, std::size_t... Index>
std::string tuple_text(const Tuple& tuple, std::index_sequence<Index...>) {
  std::string text = "(";
  ((text += (Index == 0 ? "" : ", ") + debug_text(get<Index>(tuple))), ...);
  return text + ")";
}

}  // namespace detail

template <class T>
  requires(!std::is_arithmetic_v<T> && !std::is_pointer_v<T> && !detail::OptionalLike<T> &&
           !detail::TextLike<T>)
std::string debug_text(const T& value) {
  // Without this a printer whose `text` cannot be called (not static, or
  // taking something else) would be passed over in silence.
  static_assert(!detail::SpecialisesPrinter<T> || detail::HasPrinter<T>,
                "a bridle::Printer<T> specialisation must provide "
                "`static std::string text(const T&)`");
  if constexpr (detail::HasPrinter<T>) {
    return Printer<T>::text(value);
  } else if constexpr (detail::ErrorCodeLike<T>) {
    return detail::error_code_text(value.category().name(), value.value());
  } else if constexpr (detail::BitsetLike<T>) {
    return value.to_string();
  } else if constexpr (requires(std::ostream& out) { out << value; }) {
    return detail::streamed_text(&value, [](std::ostream& out, const void* streamed) {
      out << *static_cast<const T*>(streamed);
    });
  } else if constexpr (std::is_enum_v<T>) {
    return detail::enumerator_text(typeid(T), std::to_string(std::to_underlying(value)));
  } else if constexpr (detail::RangeLike<T>) {
    std::string text = "[";
    bool first = true;
    for (const auto& element : value) {
      text += (first ? "" : ", ") + debug_text(element);
      first = false;
    }
    return text + "]";
  } else if constexpr (detail::TupleLike<T>) {
    return detail::tuple_text(value, std::make_index_sequence<std::tuple_size<T>::value>{});
  } else if constexpr (detail::VariantLike<T>) {
    if (value.valueless_by_exception()) return "valueless";
    return visit([](const auto& held) { return debug_text(held); }, value);
  } else {
    return detail::unprintable_text(typeid(T));
  }
}

}  // namespace bridle
