// Cases of every kind a Catch2 program has, for the drivers' end-to-end
// tests: their verdicts are compared with Catch2's own report.
#if __has_include(<catch2/catch_all.hpp>)
#include <catch2/catch_all.hpp>
#else
#define CATCH_CONFIG_MAIN
#include <catch2/catch.hpp>
#endif

#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <thread>

TEST_CASE("passes", "[plain]") { CHECK(1 + 1 == 2); }

TEST_CASE("fails", "[plain]") { CHECK(1 + 1 == 3); }

TEST_CASE("skipped by its tag", "[.]") { CHECK(false); }

#ifdef SKIP
TEST_CASE("skips at run time") { SKIP("not here"); }
#endif

TEST_CASE("prints on both streams") {
  std::printf("to standard output, no newline");
  std::fflush(stdout);
  std::cerr << "to standard error\n";
  // Still running as its output arrives, where the reporter writes a file.
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
}

TEST_CASE("sections, one failing") {
  SECTION("first") { CHECK(true); }
  SECTION("second") { CHECK(false); }
}

TEST_CASE("generated, one failing") {
  const int value = GENERATE(1, 2, 7);
  CHECK(value < 5);
}

TEST_CASE("a name, with [brackets], a * and ünïcödé", "[odd][names]") { CHECK(true); }

TEST_CASE("aborts", "[hostile]") { std::abort(); }

TEST_CASE("exits with zero", "[hostile]") { std::exit(0); }

TEST_CASE("a back\\slash, \"quotes\" and *stars*") { CHECK(true); }
