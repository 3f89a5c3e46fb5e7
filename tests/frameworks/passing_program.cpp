// A doctest program whose cases all pass, for `bridle run`'s clean exit.
#define DOCTEST_CONFIG_IMPLEMENT_WITH_MAIN
#include <doctest/doctest.h>

TEST_CASE("one") { CHECK(1 == 1); }

TEST_CASE("two") { CHECK(2 == 2); }
