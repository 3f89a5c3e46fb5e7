#include <bridle/harness/check.hpp>
#include <bridle/harness/registry.hpp>
#include <cctype>
#include <iostream>
#include <string>

namespace {

std::string upper(std::string text) {
  for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return text;
}

}  // namespace

// Fails on purpose: its report shows both values and what it printed.
BRIDLE_CASE(upper_case_of_a_word) {
  std::cout << "upper(\"bridle\") is " << upper("bridle") << "\n";
  bridle::check_eq(upper("bridle"), std::string("BRIDLe"));
}

BRIDLE_CASE(fetches_the_word_list, .ignore = true, .ignore_reason = "needs the network") {
  bridle::fail("not run unless asked for with --ignored");
}
