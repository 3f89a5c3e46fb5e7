// A doctest program whose cases crash, hang, print and leave children.
#define DOCTEST_CONFIG_IMPLEMENT_WITH_MAIN
#include <doctest/doctest.h>

#include "hostile_cases.hpp"

TEST_CASE("passes first") { CHECK(true); }
TEST_CASE("prints on both streams") { hostile::prints_on_both_streams(); }
TEST_CASE("crashes") { hostile::crashes(); }
TEST_CASE("hangs") { hostile::hangs(); }
TEST_CASE("leaves a child") { hostile::leaves_a_child(); }
TEST_CASE("passes last") { CHECK(true); }
