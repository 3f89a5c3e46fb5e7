#include <catch2/catch.hpp>
#include <chrono>
#include <thread>

TEST_CASE("vectors can be sized", "[vector]") {
  std::vector<int> values(5);
  REQUIRE(values.size() == 5);
  SECTION("and resized") {
    values.resize(10);
    CHECK(values.size() == 10);
  }
}

TEST_CASE("a section fails", "[vector]") {
  SECTION("this one passes") { CHECK(true); }
  SECTION("this one fails") { CHECK(2 * 2 == 5); }
}

TEST_CASE("left out at discovery", "[filtered]") { FAIL("never runs"); }

// Past its TIMEOUT, its process is ended.
TEST_CASE("hangs", "[slow]") { std::this_thread::sleep_for(std::chrono::seconds(30)); }
