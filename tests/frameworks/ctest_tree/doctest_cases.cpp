#include <doctest/doctest.h>

#include <fstream>

TEST_CASE("adds") { CHECK(1 + 1 == 2); }

TEST_CASE("adds, then carries") { CHECK(9 + 1 == 10); }

TEST_CASE("subtracts wrongly") { CHECK(3 - 1 == 1); }

// The WORKING_DIRECTORY the discovery gave every case.
TEST_CASE("starts in the data directory") { CHECK(std::ifstream("marker.txt").good()); }
