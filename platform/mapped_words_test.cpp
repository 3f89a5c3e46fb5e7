#include "bridle/platform/mapped_words.hpp"

#include <gtest/gtest.h>

#ifndef _WIN32
#include <sys/wait.h>
#include <unistd.h>
#endif

namespace {

#ifndef _WIN32
// What a forked child stores, its parent reads after the child has died,
// however it died.
TEST(MappedWords, SharedWordsOutliveTheForkedChildThatStoredThem) {
  auto words = bridle::platform::MappedWords::create_shared(3);
  ASSERT_TRUE(words);
  words->store(0, 7);
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    words->store(1, 42);
    words->store(5, 9);  // past the end: ignored
    ::abort();
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFSIGNALED(status));
  EXPECT_EQ(words->load(0), 7u);
  EXPECT_EQ(words->load(1), 42u);
  EXPECT_EQ(words->load(2), 0u);
  EXPECT_EQ(words->load(5), 0u);
}
#else
TEST(MappedWords, SharedWordsNeedAFork) {
  EXPECT_FALSE(bridle::platform::MappedWords::create_shared(3));
}
#endif

}  // namespace
