// Verdicts Catch2 v3 gives beyond the plain ones: an exception, in a case and
// in a section, a REQUIRE that ends its case, a skip in one section of two
// (the case is skipped), sections under GENERATE and nested, a name with
// spaces around it, templated cases, a fixture, a hidden case, output that
// looks like XML; and a program that prints on both streams before main.
#include <catch2/catch_all.hpp>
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

TEST_CASE("throws in a section") {
  SECTION("passes") { CHECK(true); }
  SECTION("throws") { throw std::runtime_error("in a section"); }
}

TEST_CASE("requires") {
  REQUIRE(1 == 2);
  CHECK(true);
}

TEST_CASE("a section skips, another passes") {
  SECTION("skips") { SKIP("later"); }
  SECTION("passes") { CHECK(true); }
}

TEST_CASE("generated sections, one failing") {
  const int value = GENERATE(1, 2);
  SECTION("small") { CHECK(value < 3); }
  SECTION("one") { CHECK(value == 1); }
}

// Catch2's reports name this case without the spaces around its name.
TEST_CASE("  spaces around its name  ") { CHECK(true); }

TEST_CASE("generated sections, all passing") {
  const int value = GENERATE(1, 2);
  SECTION("small") { CHECK(value < 3); }
}

TEMPLATE_TEST_CASE("templated, one failing", "[template]", int, char) {
  CHECK(sizeof(TestType) == 1);
}

struct Fixture {
  int value = 1;
};
TEST_CASE_METHOD(Fixture, "with a fixture") { CHECK(value == 1); }

TEST_CASE("hidden by a dotted tag", "[.integration]") { CHECK(false); }

// What a case prints may look like the reporter's own elements.
TEST_CASE("prints what looks like XML") {
  std::printf("<TestCase name=\"fake\">\n</TestCase>\n");
  CHECK(true);
}

TEST_CASE("an unexpected exception in a check") { CHECK_NOTHROW(throw 1); }

TEST_CASE("nested sections, one failing") {
  SECTION("outer") {
    SECTION("first") { CHECK(true); }
    SECTION("second") { CHECK(false); }
  }
}

TEST_CASE("generated from a table, one failing") {
  const auto [left, right] = GENERATE(table<int, int>({{1, 1}, {2, 3}}));
  CHECK(left == right);
}
