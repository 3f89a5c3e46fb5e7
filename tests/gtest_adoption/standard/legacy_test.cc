// The same case in a program linked by FindGTest's old target names.
#include <gtest/gtest.h>

#include <cstdio>

TEST(LegacyNames, SayWhichStandardCompiledIt) {
  std::printf("__cplusplus %ld\n", static_cast<long>(__cplusplus));
}
