#include "bridle/harness/adoption/gtest_help.hpp"

namespace bridle::adoption {

std::string bridle_help_addition() {
  return "\n"
         "This program runs its tests under Bridle: --bridle_help lists Bridle's options.\n"
         "They are spelled as GoogleTest's flags are, --bridle_NAME[=VALUE] (for example\n"
         "--bridle_test_threads=4 or --bridle_format=junit); HARNESS_* variables set them\n"
         "too, and every other argument is the program's own.\n";
}

}  // namespace bridle::adoption
