// A case that says which standard compiled it.
#include <gtest/gtest.h>

#include <cstdio>

TEST(Standard, SaysWhichStandardCompiledIt) {
  std::printf("__cplusplus %ld\n", static_cast<long>(__cplusplus));
}
