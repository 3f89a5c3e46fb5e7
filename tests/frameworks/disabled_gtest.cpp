// GoogleTest cases it runs only when asked: a disabled test and a test of
// a disabled test suite, beside one that always runs.
#include <gtest/gtest.h>

TEST(Plain, Runs) {}
TEST(Plain, DISABLED_FailsWhenRun) { FAIL() << "ran, as asked"; }
TEST(DISABLED_Suite, PassesWhenRun) {}
