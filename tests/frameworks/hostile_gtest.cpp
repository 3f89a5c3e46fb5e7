// A GoogleTest program whose cases crash, hang, print and leave children.
#include <gtest/gtest.h>

#include "hostile_cases.hpp"

TEST(Hostile, PassesFirst) { EXPECT_TRUE(true); }
TEST(Hostile, PrintsOnBothStreams) { hostile::prints_on_both_streams(); }
TEST(Hostile, Crashes) { hostile::crashes(); }
TEST(Hostile, Hangs) { hostile::hangs(); }
TEST(Hostile, LeavesAChild) { hostile::leaves_a_child(); }
TEST(Hostile, PassesLast) { EXPECT_TRUE(true); }
