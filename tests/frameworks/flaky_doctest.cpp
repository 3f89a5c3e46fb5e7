// A doctest program with a case that fails on its first run and passes on
// the next: FLAKY_MARK names a file that tells the runs apart.
#define DOCTEST_CONFIG_IMPLEMENT_WITH_MAIN
#include <doctest/doctest.h>

#include <cstdio>
#include <cstdlib>

TEST_CASE("steady") { CHECK(true); }

TEST_CASE("flaky") {
  const char* mark = std::getenv("FLAKY_MARK");
  REQUIRE(mark != nullptr);
  if (std::FILE* seen = std::fopen(mark, "r")) {
    std::fclose(seen);
    return;
  }
  if (std::FILE* made = std::fopen(mark, "w")) std::fclose(made);
  FAIL("the first run fails");
}

TEST_CASE("always fails") { CHECK(1 == 2); }
