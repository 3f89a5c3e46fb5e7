// GoogleTest's header as a suite adopted by Bridle includes it: GoogleTest's
// own, for everything a test uses, and then the names that hand the run
// to Bridle.
// A system header, as the one it stands in front of: a suite's own warning
// flags (-Wpedantic and -Werror among them) judge its sources, not these
// lines, wherever the build puts this folder.
#pragma GCC system_header
#include_next <gtest/gtest.h>

#ifndef BRIDLE_ADOPTION_GTEST_H
#define BRIDLE_ADOPTION_GTEST_H

#ifndef GTEST_FLAG_GET
#error "Bridle adopts suites of GoogleTest 1.12 (tested with 1.12.1); this GoogleTest is older"
#endif

#include "bridle_adoption.h"

#define RUN_ALL_TESTS() (::bridle::adoption::run_all_tests())
#define InitGoogleTest BridleInitGoogleTest

#endif
