// GoogleTest's header as a suite adopted by Bridle includes it: GoogleTest's
// own, for everything a test uses, and then the names that hand the run
// to Bridle.
#include_next <gtest/gtest.h>

#ifndef BRIDLE_ADOPTION_GTEST_H
#define BRIDLE_ADOPTION_GTEST_H

#ifndef GTEST_FLAG_GET
#error "Bridle adopts suites of GoogleTest 1.12 (tested with 1.12.1); this GoogleTest is older"
#endif

// Written by the adoption's build: stops the compile where these GoogleTest
// headers are another release than the one it was built for.
#include <bridle_gtest_built_for.h>

#include "bridle_adoption.h"

#define RUN_ALL_TESTS() (::bridle::adoption::run_all_tests())
#define InitGoogleTest BridleInitGoogleTest

#endif
