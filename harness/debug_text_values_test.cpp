// Deliberately includes no stream header: what is rendered here must not
// depend on <ostream> being complete, as it is not in a case file that
// includes only the harness's headers and these.
#include "bridle/harness/debug_text_values_test.hpp"

#include <array>
#include <bitset>
#include <map>
#include <optional>
#include <system_error>
#include <tuple>
#include <variant>
#include <vector>

#include "bridle/harness/debug_text.hpp"

namespace debug_text_values {
namespace {

// The value 7 differs from the enumerator's position, 1, so the expected Plain(7) shows that the
// value is rendered.
enum Plain { plain_zero, plain_seven = 7 };
// With unsigned char underneath, the expected Scoped(1) also shows that the value is written as a
// number and not as a raw character.
enum class Scoped : unsigned char { one = 1 };
struct Opaque {};
struct Money {
  long cents;
};

}  // namespace
}  // namespace debug_text_values

// A specialization must be declared before the first use that would instantiate the template for
// Money, so it stands above the table. It also has to be written outside debug_text_values, which
// is why that namespace is closed and opened again around it.
template <>
struct bridle::Printer<debug_text_values::Money> {
  static std::string text(const debug_text_values::Money& money) {
    // For 1250 cents the division gives 12 and the remainder 50, hence 12.50 EUR in the table.
    return std::to_string(money.cents / 100) + "." + std::to_string(money.cents % 100) + " EUR";
  }
};

namespace debug_text_values {

std::vector<std::pair<std::string, std::string>> rendered_without_streams() {
  using bridle::debug_text;
  char letters[] = "ab";
  // A typed null pointer is expected as 0, unlike the literal nullptr and the null character
  // pointer below, which both give the word nullptr.
  const int* no_int = nullptr;
  const char* no_text = nullptr;
  // Floating-point rows expect the shortest text that reads back as the same value in its own
  // type: 0.1F stays 0.1, while 0.1 + 0.2 needs 17 digits to differ from 0.3. Containers, pairs,
  // tuples and optionals render their elements by the same rules, so strings inside them keep
  // their quotes, and a variant shows just the value it holds.
  return {
      {debug_text(-42), "-42"},
      {debug_text(true), "true"},
      {debug_text(false), "false"},
      {debug_text('A'), "'A'"},
      {debug_text('\''), "'\\''"},
      {debug_text('\n'), "'\\n'"},
      {debug_text(static_cast<signed char>(65)), "65"},
      {debug_text(static_cast<unsigned char>(200)), "200"},
      {debug_text(0.1), "0.1"},
      {debug_text(0.1 + 0.2), "0.30000000000000004"},
      {debug_text(0.1F), "0.1"},
      {debug_text(1e20), "1e+20"},
      {debug_text(2.25L), "2.25"},
      {debug_text(-0.0), "-0"},
      {debug_text("a\"b\n"), "\"a\\\"b\\n\""},
      {debug_text(static_cast<char*>(letters)), "\"ab\""},
      {debug_text(no_text), "nullptr"},
      {debug_text(std::string("text")), "\"text\""},
      {debug_text(std::optional<int>(3)), "present(3)"},
      {debug_text(std::optional<std::string>()), "absent"},
      {debug_text(std::nullopt), "absent"},
      {debug_text(nullptr), "nullptr"},
      {debug_text(no_int), "0"},
      {debug_text(plain_seven), "Plain(7)"},
      {debug_text(Scoped::one), "Scoped(1)"},
      {debug_text(std::errc::no_such_file_or_directory), "errc(2)"},
      {debug_text(std::make_error_code(std::errc::no_such_file_or_directory)), "generic:2"},
      {debug_text(std::bitset<4>(5)), "0101"},
      {debug_text(std::vector<std::string>{"a", "b"}), "[\"a\", \"b\"]"},
      {debug_text(std::vector<int>{}), "[]"},
      {debug_text(std::array<bool, 2>{true, false}), "[true, false]"},
      {debug_text(std::map<std::string, int>{{"x", 1}, {"y", 2}}), "[(\"x\", 1), (\"y\", 2)]"},
      {debug_text(std::pair<int, char>(1, 'z')), "(1, 'z')"},
      {debug_text(std::tuple<int, std::string, double>(1, "t", 0.5)), "(1, \"t\", 0.5)"},
      {debug_text(std::variant<int, std::string>("v")), "\"v\""},
      {debug_text(std::vector<std::optional<int>>{4, std::nullopt}), "[present(4), absent]"},
      {debug_text(Money{1250}), "12.50 EUR"},
      {debug_text(Opaque{}), "<unprintable debug_text_values::(anonymous namespace)::Opaque>"},
      {debug_text(std::vector<Opaque>(1)),
       "[<unprintable debug_text_values::(anonymous namespace)::Opaque>]"},
      {debug_text(Point{1, 2}), "(1, 2)"},
  };
}

}  // namespace debug_text_values
