#include "bridle/platform/program_symbols.hpp"

#include <gtest/gtest.h>

// Objects of internal linkage (its link name mangled as the Itanium C++
// ABI mangles it) and of external linkage with a C name.
static int program_symbols_internal_marker = 1;
extern "C" {
int program_symbols_external_marker = 2;
}

namespace {

TEST(ProgramSymbols, FindsTheProgramsOwnObjectsByTheirLinkNames) {
#ifdef _WIN32
  // Nothing is found on Windows.
  const void* internal = nullptr;
  const void* external = nullptr;
#else
  const void* internal = &program_symbols_internal_marker;
  const void* external = &program_symbols_external_marker;
#endif
  EXPECT_EQ(
      bridle::platform::find_program_object("_ZL31program_symbols_internal_marker", sizeof(int)),
      internal);
  EXPECT_EQ(bridle::platform::find_program_object("program_symbols_external_marker", sizeof(int)),
            external);
  EXPECT_EQ(program_symbols_internal_marker + program_symbols_external_marker, 3);
}

TEST(ProgramSymbols, FindsNothingOfANameTheProgramLacks) {
  EXPECT_EQ(bridle::platform::find_program_object("program_symbols_no_such_object", sizeof(int)),
            nullptr);
  // A function is no object, and an object of another size is another.
  EXPECT_EQ(bridle::platform::find_program_object("main", 0), nullptr);
  EXPECT_EQ(bridle::platform::find_program_object("program_symbols_external_marker", 8), nullptr);
}

}  // namespace
