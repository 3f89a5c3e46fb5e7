// Cases of every kind a doctest program has, for the drivers' end-to-end
// tests: their verdicts are compared with doctest's own report.
#define DOCTEST_CONFIG_IMPLEMENT_WITH_MAIN
#include <doctest/doctest.h>

#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <thread>

TEST_CASE("passes") { CHECK(1 + 1 == 2); }

TEST_CASE("fails") { CHECK(1 + 1 == 3); }

TEST_CASE("skipped" * doctest::skip()) { CHECK(false); }

TEST_CASE("prints on both streams") {
  std::printf("to standard output, no newline");
  std::fflush(stdout);
  std::cerr << "to standard error\n";
  // Still running as its output arrives, where the reporter writes a file.
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
}

TEST_CASE("subcases, one failing") {
  SUBCASE("first") { CHECK(true); }
  SUBCASE("second") { CHECK(false); }
}

TEST_CASE("a name, with [brackets], a * and ünïcödé") { CHECK(true); }

TEST_CASE("fails") { CHECK(true); }

TEST_SUITE("numbers") {
  TEST_CASE("in a suite") { CHECK(2 > 1); }
}

TEST_SUITE("hostile") {
  TEST_CASE("aborts") { std::abort(); }
  TEST_CASE("exits with zero") { std::exit(0); }
}
