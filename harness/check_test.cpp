/*
 * Pins down the exact failure texts of the checks and of `BRIDLE_CHECK`. Most tests build a table
 * of pairs, the text a check aborted with beside the text expected, and compare them in a loop at
 * the end. `failure_of` links the two: it runs a check in a lambda and turns the thrown
 * `CaseFailure` into a plain string. The texts are compared whole, so a change of wording, spacing
 * or value printing in the harness shows up here.
 */
#include "bridle/harness/check.hpp"

#include <gtest/gtest.h>

#include <expected>
#include <optional>
#include <ostream>
#include <stdexcept>
#include <system_error>
#include <vector>

namespace {

/// The failure text a check aborted with, or "<passed>".
template <class Check>
std::string failure_of(Check check) {
  // Only a `CaseFailure` is turned into text. Another exception leaves this function and fails the
  // surrounding test, so a check that lets a foreign exception through is not mistaken for a pass.
  try {
    check();
  } catch (const bridle::CaseFailure& failure) {
    return failure.text;
  }
  return "<passed>";
}

// Has `<` but no stream insertion, so `check_lt` can compare it while its failure text falls back
// to the placeholder naming the type.
struct Opaque {
  int value;
  bool operator<(const Opaque& other) const { return value < other.value; }
};

// Offers `<=` alone, which shows that `check_le` uses that very operator and does not derive it
// from `<`. The order is partial: both coordinates must be in order.
struct Point {
  int x, y;
  bool operator<=(const Point& other) const { return x <= other.x && y <= other.y; }
};
// Stands in the same namespace as `Point`, so argument-dependent lookup finds it from inside the
// harness's templates.
std::ostream& operator<<(std::ostream& out, const Point& point) {
  return out << "(" << point.x << ", " << point.y << ")";
}

TEST(OrderedChecks, QuoteBothValues) {
  // The checks run while the array is being filled, so the loop below only compares finished
  // strings.
  const std::pair<std::string, std::string> cases[] = {
      {failure_of([] { bridle::check_lt(3, 2); }),
       "assertion `left < right` failed\n  left: 3\n right: 2"},
      {failure_of([] { bridle::check_le(std::string("b"), std::string("a"), "sorted"); }),
       "assertion `left <= right` failed: sorted\n  left: \"b\"\n right: \"a\""},
      {failure_of([] { bridle::check_gt(1, 1); }),
       "assertion `left > right` failed\n  left: 1\n right: 1"},
      {failure_of([] { bridle::check_ge(-1, 0); }),
       "assertion `left >= right` failed\n  left: -1\n right: 0"},
      {failure_of([] {
         // 1 <= 2 holds but 5 <= 3 does not, so the check fails although the first coordinate is
         // in order.
         bridle::check_le(Point{1, 5}, Point{2, 3});
       }),
       "assertion `left <= right` failed\n  left: (1, 5)\n right: (2, 3)"},
      {failure_of([] { bridle::check_lt(Opaque{2}, Opaque{1}); }),
       "assertion `left < right` failed\n  left: <unprintable (anonymous namespace)::Opaque>\n "
       "right: <unprintable (anonymous namespace)::Opaque>"},
      {failure_of([] { bridle::check_lt(1, 2); }), "<passed>"},
      {failure_of([] { bridle::check_ge(2, 2); }), "<passed>"},
  };
  // `EXPECT_EQ` does not stop the test, so one run reports each pair that differs.
  for (const auto& [text, expected] : cases) EXPECT_EQ(text, expected);
}

TEST(ThrowChecks, NameWhatWasThrown) {
  // `std::logic_error` derives from `std::exception` but not from `std::runtime_error`. The same
  // action can therefore pass for the exact type and for the base, and fail for the sibling.
  auto throws_logic = [] { throw std::logic_error("bad order"); };
  auto returns = [] {};
  // The thrown `int` below has no message to quote, so its text holds the type alone, followed by
  // the caller's "count".
  const std::pair<std::string, std::string> cases[] = {
      {failure_of([&] { bridle::check_throws(throws_logic); }), "<passed>"},
      {failure_of([&] { bridle::check_throws<std::logic_error>(throws_logic); }), "<passed>"},
      {failure_of([&] { bridle::check_throws<std::exception>(throws_logic); }), "<passed>"},
      {failure_of([&] { bridle::check_throws(returns); }),
       "expected an exception, none was thrown"},
      {failure_of([&] { bridle::check_throws<std::runtime_error>(returns, "parse"); }),
       "expected an exception of type `std::runtime_error`, none was thrown: parse"},
      {failure_of([&] { bridle::check_throws<std::runtime_error>(throws_logic); }),
       "expected an exception of type `std::runtime_error`, got `std::logic_error`: bad order"},
      {failure_of([&] { bridle::check_nothrow(returns); }), "<passed>"},
      {failure_of([&] { bridle::check_nothrow(throws_logic); }),
       "expected no exception, got `std::logic_error`: bad order"},
      {failure_of([&] { bridle::check_nothrow([] { throw 7; }, "count"); }),
       "expected no exception, got `int`: count"},
  };
  for (const auto& [text, expected] : cases) EXPECT_EQ(text, expected);
}

TEST(ValueChecks, SayWhatWasMissing) {
  // `unwrap` takes its argument by value, so passing this variable copies it and leaves it intact.
  std::expected<int, std::string> refused = std::unexpected("refused");
  // Covers two special paths at once: a `void` value, for which `expect_ok` returns nothing, and
  // an error described through `what()`.
  std::expected<void, std::runtime_error> broken = std::unexpected(std::runtime_error("broken"));
  const std::pair<std::string, std::string> cases[] = {
      {failure_of([] { bridle::check_eq(bridle::unwrap(std::expected<int, std::string>(4)), 4); }),
       "<passed>"},
      {failure_of([&] { (void)bridle::unwrap(refused); }), "unexpected error: refused"},
      {failure_of([&] { bridle::expect_ok(broken, "open the inbox"); }), "open the inbox: broken"},
      {failure_of([] { bridle::check_eq(bridle::expect_some(std::optional<int>(5)), 5); }),
       "<passed>"},
      {failure_of([] { (void)bridle::expect_some(std::optional<int>()); }),
       "expected a value, got none"},
      {failure_of([] { (void)bridle::expect_some(std::optional<int>(), "the first line"); }),
       "expected a value, got none: the first line"},
  };
  for (const auto& [text, expected] : cases) EXPECT_EQ(text, expected);
}

// Has no stream insertion, so it prints as its unscoped name and number. `Code{4}` is valid
// without an enumerator of that value, because a scoped enumeration has a fixed underlying type.
enum class Code { refused = 3 };

// What a C++ developer writes first, and what each failure must say.
TEST(EverydayChecks, SayWhatWasSeen) {
  // Compared with `nullptr`, this is an ordinary pointer comparison, since `nullptr_t` is not a C
  // string type. Compared with "abc", it goes through the text comparison, where null sorts before
  // any text and so is unequal.
  const char* unset = nullptr;
  // Its buffer has another address than the literal "abc", so `check_eq` on `c_str()` can pass
  // only if the texts are compared. The literal is deduced as an array of `char`, which decays to
  // `char*` and so still counts as a C string.
  std::string abc = "abc";
  const std::pair<std::string, std::string> cases[] = {
      {failure_of([&] { bridle::check_ne(unset, nullptr, "must be set"); }),
       "assertion `left != right` failed: must be set\n  left: nullptr\n right: nullptr"},
      {failure_of([&] { bridle::check_eq(abc.c_str(), "abc"); }), "<passed>"},
      {failure_of([&] { bridle::check_ne(abc.c_str(), "abc"); }),
       "assertion `left != right` failed\n  left: \"abc\"\n right: \"abc\""},
      {failure_of([&] { bridle::check_eq(abc.c_str(), "abd"); }),
       "assertion `left == right` failed\n  left: \"abc\"\n right: \"abd\""},
      {failure_of([&] { bridle::check_eq(unset, "abc"); }),
       "assertion `left == right` failed\n  left: nullptr\n right: \"abc\""},
      {failure_of([&] { bridle::check_lt(abc.c_str(), "abb"); }),
       "assertion `left < right` failed\n  left: \"abc\"\n right: \"abb\""},
      {failure_of([] { bridle::check_eq(0.1 + 0.2, 0.3); }),
       "assertion `left == right` failed\n  left: 0.30000000000000004\n right: 0.3"},
      {failure_of([] { bridle::check_eq(true, false); }),
       "assertion `left == right` failed\n  left: true\n right: false"},
      {failure_of([] { bridle::check_eq('a', 'b'); }),
       "assertion `left == right` failed\n  left: 'a'\n right: 'b'"},
      {failure_of([] { bridle::check_eq(Code::refused, Code{4}); }),
       "assertion `left == right` failed\n  left: Code(3)\n right: Code(4)"},
      {failure_of([] { bridle::check(1 > 2); }), "assertion failed"},
      {failure_of([] { bridle::check_ne(1, 1); }),
       "assertion `left != right` failed\n  left: 1\n right: 1"},
  };
  for (const auto& [text, expected] : cases) EXPECT_EQ(text, expected);
}

TEST(ExpressionCheck, ShowsBothSidesOfATopComparison) {
  // `+` binds tighter than the `<=` in the macro, so for `values[0] + 1 > values[2]` the left side
  // captured is the finished sum, 1 + 1 = 2, and not `values[0]`.
  std::vector<int> values{1, 2, 3};
  // Compared with a literal through `BRIDLE_CHECK`, this goes by its text, as in `check_eq`, and
  // not by its address.
  const char* text = "abc";
  // With `&&` at the top, the operands turn into `bool` and only the truth of the whole is left,
  // so those failures quote the expression without a left and a right value.
  bool ready = false;
  const std::pair<std::string, std::string> cases[] = {
      {failure_of([&] { BRIDLE_CHECK(values.size() == 4); }),
       "assertion `left == right` failed: values.size() == 4\n  left: 3\n right: 4"},
      {failure_of([&] { BRIDLE_CHECK(values[0] + 1 > values[2]); }),
       "assertion `left > right` failed: values[0] + 1 > values[2]\n  left: 2\n right: 3"},
      {failure_of([&] { BRIDLE_CHECK(values.front() != 1); }),
       "assertion `left != right` failed: values.front() != 1\n  left: 1\n right: 1"},
      {failure_of([&] { BRIDLE_CHECK(values.back() <= 2); }),
       "assertion `left <= right` failed: values.back() <= 2\n  left: 3\n right: 2"},
      {failure_of([&] { BRIDLE_CHECK(text == "abd"); }),
       "assertion `left == right` failed: text == \"abd\"\n  left: \"abc\"\n right: \"abd\""},
      {failure_of([&] { BRIDLE_CHECK(text == "abc"); }), "<passed>"},
      {failure_of([&] { BRIDLE_CHECK(ready); }), "assertion failed: ready"},
      {failure_of([&] { BRIDLE_CHECK(!values.empty() && ready); }),
       "assertion failed: !values.empty() && ready"},
      {failure_of([&] { BRIDLE_CHECK(values.size() == 3 && values[0] == 1); }), "<passed>"},
      {failure_of([&] { BRIDLE_CHECK(values.empty()); }), "assertion failed: values.empty()"},
      {failure_of([&] { BRIDLE_CHECK(values.size() >= 3); }), "<passed>"},
  };
  for (const auto& [text_seen, expected] : cases) EXPECT_EQ(text_seen, expected);
}

// The right side is evaluated only when && needs it, as written.
TEST(ExpressionCheck, KeepsShortCircuits) {
  // Counts the calls of the right operand. The lambda returns true, so a wrongly evaluated right
  // side would show in the count and not in the failure text.
  int evaluated = 0;
  auto counted = [&] {
    ++evaluated;
    return true;
  };
  // `1 == 2` becomes a comparison object that converts to false. No `&&` is overloaded for it, so
  // the built-in operator applies and skips `counted()`.
  EXPECT_EQ(failure_of([&] { BRIDLE_CHECK(1 == 2 && counted()); }),
            "assertion failed: 1 == 2 && counted()");
  EXPECT_EQ(evaluated, 0);
}

// These errors take different routes to a description: enumerations and numbers have neither
// `message()` nor `what()` and are printed as values, while a string is used as it is, without
// quotes.
TEST(ValueChecks, TakeAnyErrorType) {
  const std::pair<std::string, std::string> cases[] = {
      {failure_of([] { (void)bridle::unwrap(std::expected<int, Code>(std::unexpected(Code{3}))); }),
       "unexpected error: Code(3)"},
      {failure_of([] { (void)bridle::unwrap(std::expected<int, int>(std::unexpected(7))); }),
       "unexpected error: 7"},
      {failure_of([] {
         // `std::errc` is an enumeration, not an `error_code`, so it prints as its name and
         // number. The 5 is the platform's value for `io_error`.
         bridle::expect_ok(std::expected<void, std::errc>(std::unexpected(std::errc::io_error)),
                           "read");
       }),
       "read: errc(5)"},
      {failure_of(
           [] { bridle::expect_ok(std::expected<void, std::string>(std::unexpected("refused"))); }),
       "unexpected error: refused"},
  };
  for (const auto& [text, expected] : cases) EXPECT_EQ(text, expected);
}

// A failed check inside the action stays the case's own failure.
TEST(ThrowChecks, FailedCheckInsideIsNotTheExpectedException) {
  // `check_throws` without a type accepts any exception, so it would pass here if it did not
  // rethrow `CaseFailure` ahead of its general handler. `check_nothrow` would likewise wrap the
  // text in its own.
  auto inner = [] { bridle::check_eq(1, 2); };
  const std::string inner_text = "assertion `left == right` failed\n  left: 1\n right: 2";
  EXPECT_EQ(failure_of([&] { bridle::check_throws(inner); }), inner_text);
  EXPECT_EQ(failure_of([&] { bridle::check_nothrow(inner); }), inner_text);
}

}  // namespace
