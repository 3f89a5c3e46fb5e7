#include <bridle/harness/check.hpp>
#include <bridle/harness/registry.hpp>
#include <cctype>
#include <expected>
#include <iostream>
#include <string>
#include <string_view>

namespace {

std::string upper(std::string text) {
  for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return text;
}

/// The words of a line, or why there are none.
std::expected<int, std::string> word_count(std::string_view line) {
  if (line.empty()) return std::unexpected("an empty line");
  int words = 0;
  bool in_word = false;
  for (char c : line) {
    const bool letter = c != ' ';
    if (letter && !in_word) ++words;
    in_word = letter;
  }
  return words;
}

}  // namespace

BRIDLE_CASE(counts_the_words_of_a_line) {
  bridle::check_eq(bridle::unwrap(word_count("a small line")), 3);
}

// Fails on purpose: its report shows both values and what it printed.
BRIDLE_CASE(upper_case_of_a_word) {
  std::cout << "upper(\"bridle\") is " << upper("bridle") << "\n";
  bridle::check_eq(upper("bridle"), std::string("BRIDLe"));
}

BRIDLE_CASE(fetches_the_word_list, .ignore = true, .ignore_reason = "needs the network") {
  bridle::fail("not run unless asked for with --ignored");
}
