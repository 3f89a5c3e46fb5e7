#pragma once

#include <source_location>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeinfo>
#include <utility>

#include "bridle/harness/debug_text.hpp"
#include "bridle/platform/diagnostics.hpp"
#include "bridle/platform/exception_type.hpp"

namespace bridle {

/// How a case aborts: the failure text and the position of the failing check.
/// The harness catches it, reports it and records the case as failed.
struct CaseFailure {
  std::string text;
  std::source_location where;
  /// Filled in when backtraces are enabled.
  std::string backtrace;
};

/// Aborts the running case with a failure text.
[[noreturn]] void fail(std::string text,
                       std::source_location where = std::source_location::current());

namespace detail {

/// Aborts with "assertion failed: " and the condition as written, or with
/// "assertion failed" alone when there is none.
[[noreturn]] void fail_assertion(std::string_view condition_text, std::source_location where);

/// Aborts with the three-line comparison text: "assertion `left OP right`
/// failed", with ": message" when there is one, then both values.
[[noreturn]] void fail_comparison(std::string_view op, const std::string& left,
                                  const std::string& right, std::string_view message,
                                  std::source_location where);

/// Aborts with `text`, followed by ": " and `message` when one is given.
[[noreturn]] void fail_with_message(std::string text, std::string_view message,
                                    std::source_location where);

/// The text of the exception being handled: its type, and its message when
/// it is a std::exception.
std::string current_exception_text();

/// The error description of any error value the checks meet: its message,
/// its text, or else the value as the failure texts print values.
template <class E>
std::string error_description(const E& error) {
  if constexpr (requires { error.message(); }) {
    return error.message();
  } else if constexpr (requires { error.what(); }) {
    return error.what();
  } else if constexpr (TextLike<E>) {
    return std::string(std::string_view(error));
  } else {
    return debug_text(error);
  }
}

/// A C string, which the comparisons compare by its text, not its address.
template <class T>
concept CString =
    std::is_same_v<std::decay_t<T>, const char*> || std::is_same_v<std::decay_t<T>, char*>;

/// Orders two C strings by their texts, a null one before any text.
int compare_c_strings(const char* left, const char* right);

/// `compare(left, right)`, where two C strings compare as texts.
template <class L, class R, class Compare>
bool holds(const L& left, const R& right, Compare compare) {
  if constexpr (CString<L> && CString<R>) {
    return compare(compare_c_strings(left, right), 0);
  } else {
    return compare(left, right);
  }
}

}  // namespace detail

/// Aborts with "assertion failed: " and the condition as written, or with
/// "assertion failed" alone.
inline void check(bool condition, std::string_view condition_text = {},
                  std::source_location where = std::source_location::current()) {
  if (!condition) detail::fail_assertion(condition_text, where);
}

/// Aborts unless `actual == expected`, with the three-line equality text.
template <class A, class E>
void check_eq(const A& actual, const E& expected, std::string_view message = {},
              std::source_location where = std::source_location::current()) {
  if (!detail::holds(actual, expected, std::equal_to<>()))
    detail::fail_comparison("==", debug_text(actual), debug_text(expected), message, where);
}

/// Aborts unless `actual != unexpected`, with the three-line inequality text.
template <class A, class E>
void check_ne(const A& actual, const E& unexpected, std::string_view message = {},
              std::source_location where = std::source_location::current()) {
  if (!detail::holds(actual, unexpected, std::not_equal_to<>())) {
    detail::fail_comparison("!=", debug_text(actual), debug_text(unexpected), message, where);
  }
}

/// Aborts unless `left < right` (and so on for the three others), with the
/// three-line comparison text quoting both values.
template <class L, class R>
void check_lt(const L& left, const R& right, std::string_view message = {},
              std::source_location where = std::source_location::current()) {
  if (!detail::holds(left, right, std::less<>()))
    detail::fail_comparison("<", debug_text(left), debug_text(right), message, where);
}

template <class L, class R>
void check_le(const L& left, const R& right, std::string_view message = {},
              std::source_location where = std::source_location::current()) {
  if (!detail::holds(left, right, std::less_equal<>())) {
    detail::fail_comparison("<=", debug_text(left), debug_text(right), message, where);
  }
}

template <class L, class R>
void check_gt(const L& left, const R& right, std::string_view message = {},
              std::source_location where = std::source_location::current()) {
  if (!detail::holds(left, right, std::greater<>()))
    detail::fail_comparison(">", debug_text(left), debug_text(right), message, where);
}

template <class L, class R>
void check_ge(const L& left, const R& right, std::string_view message = {},
              std::source_location where = std::source_location::current()) {
  if (!detail::holds(left, right, std::greater_equal<>())) {
    detail::fail_comparison(">=", debug_text(left), debug_text(right), message, where);
  }
}

/// Aborts unless calling `action` throws: any exception, or with a type
/// given, one of that type or derived from it. A failed check inside
/// `action` stays the case's failure.
template <class Exception = void, class Action>
void check_throws(Action&& action, std::string_view message = {},
                  std::source_location where = std::source_location::current()) {
  std::string expected = "an exception";
  if constexpr (!std::is_void_v<Exception>) {
    expected += " of type `" + platform::readable_type_name(typeid(Exception)) + "`";
  }
  std::string got = "none was thrown";
  try {
    std::forward<Action>(action)();
  } catch (const CaseFailure&) {
    throw;
  } catch (...) {
    if constexpr (std::is_void_v<Exception>) {
      return;
    } else {
      try {
        throw;
      } catch (const Exception&) {
        return;
      } catch (...) {
        got = "got " + detail::current_exception_text();
      }
    }
  }
  detail::fail_with_message("expected " + expected + ", " + got, message, where);
}

/// Aborts when calling `action` throws, with the exception's type and text.
template <class Action>
void check_nothrow(Action&& action, std::string_view message = {},
                   std::source_location where = std::source_location::current()) {
  try {
    std::forward<Action>(action)();
  } catch (const CaseFailure&) {
    throw;
  } catch (...) {
    detail::fail_with_message("expected no exception, got " + detail::current_exception_text(),
                              message, where);
  }
}

/// The value of a step that must succeed (a `std::expected`); aborts with
/// "unexpected error: " and the error's description.
template <detail::ExpectedLike Result>
typename Result::value_type unwrap(Result result,
                                   std::source_location where = std::source_location::current()) {
  if (!result.has_value())
    fail("unexpected error: " + detail::error_description(result.error()), where);
  if constexpr (!std::is_void_v<typename Result::value_type>) return std::move(*result);
}

/// The value of an operation that must succeed (a `std::expected`); aborts
/// with "context: " (without one, "unexpected error: ") and the error's
/// description.
template <detail::ExpectedLike Result>
typename Result::value_type expect_ok(
    Result result, std::string_view context = {},
    std::source_location where = std::source_location::current()) {
  if (!result.has_value()) {
    fail((context.empty() ? std::string("unexpected error") : std::string(context)) + ": " +
             detail::error_description(result.error()),
         where);
  }
  if constexpr (!std::is_void_v<typename Result::value_type>) return std::move(*result);
}

/// A value that must be present (a `std::optional`); aborts with "expected a
/// value, got none", followed by ": " and `message` when one is given.
template <detail::OptionalLike Optional>
typename Optional::value_type expect_some(
    Optional value, std::string_view message = {},
    std::source_location where = std::source_location::current()) {
  if (!value.has_value()) detail::fail_with_message("expected a value, got none", message, where);
  return std::move(*value);
}

namespace detail {

/// A comparison that `BRIDLE_CHECK` took apart: both sides, the operator,
/// and whether it held.
template <class L, class R>
struct Comparison {
  const L& left;
  const R& right;
  std::string_view op;
  bool held;
  explicit operator bool() const { return held; }
};

/// The left side of a checked expression, waiting for an operator.
template <class L>
struct Operand {
  const L& value;
  explicit operator bool() const { return static_cast<bool>(value); }

  template <class R>
  friend Comparison<L, R> operator==(Operand left, const R& right) {
    return {left.value, right, "==", holds(left.value, right, std::equal_to<>())};
  }
  template <class R>
  friend Comparison<L, R> operator!=(Operand left, const R& right) {
    return {left.value, right, "!=", holds(left.value, right, std::not_equal_to<>())};
  }
  template <class R>
  friend Comparison<L, R> operator<(Operand left, const R& right) {
    return {left.value, right, "<", holds(left.value, right, std::less<>())};
  }
  template <class R>
  friend Comparison<L, R> operator<=(Operand left, const R& right) {
    return {left.value, right, "<=", holds(left.value, right, std::less_equal<>())};
  }
  template <class R>
  friend Comparison<L, R> operator>(Operand left, const R& right) {
    return {left.value, right, ">", holds(left.value, right, std::greater<>())};
  }
  template <class R>
  friend Comparison<L, R> operator>=(Operand left, const R& right) {
    return {left.value, right, ">=", holds(left.value, right, std::greater_equal<>())};
  }
};

/// Starts taking an expression apart: `Decomposer() <= a == b` is
/// `(Decomposer() <= a) == b`, since `<=` binds tighter than `==`, `<` and
/// the others keep their order from the left.
struct Decomposer {
  template <class L>
  friend Operand<L> operator<=(Decomposer, const L& value) {
    return {value};
  }
};

/// The failure of a comparison taken apart: a function of its own, which a
/// compiler treats as the cold path it is and keeps out of each case's code.
template <class L, class R>
[[noreturn]] void fail_expression(const Comparison<L, R>& comparison, std::string_view expression,
                                  std::source_location where) {
  fail_comparison(comparison.op, debug_text(comparison.left), debug_text(comparison.right),
                  expression, where);
}

template <class L, class R>
void check_expression(const Comparison<L, R>& comparison, std::string_view expression,
                      std::source_location where = std::source_location::current()) {
  if (!comparison.held) fail_expression(comparison, expression, where);
}

template <class L>
void check_expression(const Operand<L>& operand, std::string_view expression,
                      std::source_location where = std::source_location::current()) {
  if (!static_cast<bool>(operand.value)) fail_assertion(expression, where);
}

/// What could not be taken apart (`a && b`, a call): its truth alone.
inline void check_expression(bool held, std::string_view expression,
                             std::source_location where = std::source_location::current()) {
  if (!held) fail_assertion(expression, where);
}

}  // namespace detail
}  // namespace bridle

/// Checks an expression, as written: a comparison at its top (`==`, `!=`,
/// `<`, `<=`, `>`, `>=`) fails with both sides, "assertion `left == right`
/// failed: v.size() == 4" and the `left:`/`right:` lines; anything else
/// with "assertion failed: " and the expression.
#define BRIDLE_CHECK(...)                                                             \
  do {                                                                                \
    BRIDLE_PLATFORM_EXPRESSION_WARNINGS_OFF                                           \
    ::bridle::detail::check_expression(::bridle::detail::Decomposer() <= __VA_ARGS__, \
                                       #__VA_ARGS__);                                 \
    BRIDLE_PLATFORM_EXPRESSION_WARNINGS_ON                                            \
  } while (false)
