// Deliberately includes no stream header: what is rendered here must not
// depend on <ostream> being complete.
#include "bridle/harness/debug_text.hpp"
#include "bridle/harness/debug_text_values.hpp"

#include <optional>

namespace debug_text_values {
namespace {

enum Plain { plain_zero, plain_seven = 7 };
enum class Scoped { one = 1 };
// Has neither an insertion nor a conversion, so its row expects the fallback text with the type's
// qualified name.
struct Opaque {};

}  // namespace

std::vector<std::pair<std::string, std::string>> rendered_without_streams() {
  using bridle::debug_text;
  // A writable array, cast to char* in its row so that the pointer form is rendered and not the
  // array.
  char letters[] = "ab";
  const int* no_int = nullptr;
  // Here bool and char are expected as numbers: true gives 1 and 'A' gives 65. The plain enum
  // converts to int and gives 7; the scoped one has no implicit conversion and gets the fallback.
  return {
      {debug_text(-42), "-42"},
      {debug_text(true), "1"},
      {debug_text('A'), "65"},
      {debug_text(0.1), "0.1"},
      {debug_text(1.5F), "1.5"},
      {debug_text(1e20), "1e+20"},
      {debug_text(2.25L), "2.25"},
      {debug_text("a\"b\n"), "\"a\\\"b\\n\""},
      {debug_text(static_cast<char*>(letters)), "\"ab\""},
      {debug_text(std::string("text")), "\"text\""},
      {debug_text(std::optional<int>(3)), "present(3)"},
      {debug_text(std::optional<std::string>()), "absent"},
      {debug_text(std::nullopt), "absent"},
      {debug_text(nullptr), "nullptr"},
      {debug_text(no_int), "0"},
      {debug_text(plain_seven), "7"},
      {debug_text(Scoped::one), "<unprintable debug_text_values::(anonymous namespace)::Scoped>"},
      {debug_text(Opaque{}), "<unprintable debug_text_values::(anonymous namespace)::Opaque>"},
      {debug_text(Point{1, 2}), "(1, 2)"},
  };
}

}  // namespace debug_text_values
