// Verdicts doctest gives beyond the plain ones: an exception, a REQUIRE that
// ends its case, nested subcases of which one fails, templated cases, one
// name in two suites, a fixture, output that looks like XML; and a program
// that prints on both streams before main.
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

TEST_CASE_TEMPLATE("templated, one failing", T, int, char) { CHECK(sizeof(T) == 1); }

TEST_SUITE("one") {
  TEST_CASE("one name in two suites") { CHECK(true); }
}
TEST_SUITE("two") {
  TEST_CASE("one name in two suites") { CHECK(false); }
}

struct Fixture {
  int value = 1;
};
TEST_CASE_FIXTURE(Fixture, "with a fixture") { CHECK(value == 1); }

// What a case prints may look like the reporter's own elements.
TEST_CASE("prints what looks like XML") {
  std::printf("<TestCase name=\"fake\">\n</TestCase>\n");
  CHECK(true);
}

TEST_CASE("fails after an INFO") {
  INFO("what was going on");
  CHECK(false);
}
