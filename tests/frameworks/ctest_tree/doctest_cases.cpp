#include <doctest/doctest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>

TEST_CASE("adds") { CHECK(1 + 1 == 2); }

TEST_CASE("adds, then carries") { CHECK(9 + 1 == 10); }

TEST_CASE("subtracts wrongly") { CHECK(3 - 1 == 1); }

// The WORKING_DIRECTORY the discovery gave every case.
TEST_CASE("starts in the data directory") { CHECK(std::ifstream("marker.txt").good()); }

// Fails once where FLAKY_MARK names a file that is not there yet (it makes
// it), and passes otherwise.
TEST_CASE("passes on its second try") {
  const char* mark = std::getenv("FLAKY_MARK");
  if (mark == nullptr || *mark == '\0') return;
  if (std::FILE* seen = std::fopen(mark, "r")) {
    std::fclose(seen);
    return;
  }
  if (std::FILE* made = std::fopen(mark, "w")) std::fclose(made);
  FAIL("the first try fails");
}
