// The `main` of an adopted GoogleTest suite that links gmock_main.
#include "bridle/harness/adoption/gtest_front.hpp"
#include "bridle/harness/adoption/include/bridle_adoption.h"
#include "bridle/platform/this_process.hpp"

int main(int argc, char** argv) {
  testing::BridleInitGoogleMock(&argc, argv);
  bridle::platform::end_this_process(bridle::adoption::run_all_tests_then_end());
}
