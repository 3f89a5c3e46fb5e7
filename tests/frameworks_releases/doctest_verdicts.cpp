// Verdicts doctest gives beyond the plain ones: an exception, a REQUIRE that
// ends its case, nested subcases of which one fails; and a program that
// prints on both streams before main.
#define DOCTEST_CONFIG_IMPLEMENT_WITH_MAIN
#include <doctest/doctest.h>

#include <cstdio>
#include <stdexcept>

// A line on each stream before main, so while the program lists its cases
// too: the listing is read past it.
namespace {
struct PrintsBeforeMain {
  PrintsBeforeMain() {
    std::fputs("a line on standard output before main\n", stdout);
    std::fputs("a line on standard error before main\n", stderr);
  }
} prints_before_main;
}  // namespace

TEST_CASE("throws") { throw std::runtime_error("thrown"); }

TEST_CASE("requires") {
  REQUIRE(1 == 2);
  CHECK(true);
}

TEST_CASE("nested subcases, one failing") {
  SUBCASE("outer") {
    SUBCASE("first") { CHECK(true); }
    SUBCASE("second") { CHECK(true); }
  }
  SUBCASE("last") { CHECK(1 == 2); }
}

TEST_CASE("nested subcases, all passing") {
  SUBCASE("outer") {
    SUBCASE("first") { CHECK(true); }
  }
  SUBCASE("last") { CHECK(true); }
}
