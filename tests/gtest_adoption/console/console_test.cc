// Tests whose blocks in GoogleTest's console hold what they printed and how
// they ended, however they ended: by returning, by failing, or by ending
// their process, and tests that run at the same time.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <iostream>
#include <thread>

namespace {

TEST(Prints, ThenPasses) { std::cout << "passing says so" << std::endl; }

TEST(Prints, ThenFailsTwice) {
  std::cout << "before the first" << std::endl;
  EXPECT_EQ(1, 2);
  std::cout << "between them" << std::endl;
  ADD_FAILURE() << "the second";
}

TEST(Prints, ThenCrashes) {
  std::cout << "before the crash" << std::endl;
  volatile int* nowhere = nullptr;
  *nowhere = 1;
}

TEST(Prints, ThenExits) {
  std::cout << "before the exit" << std::endl;
  std::exit(3);
}

TEST(Later, RunsAfterTheOthers) { SUCCEED(); }

// Suites that run at once in workers of their own: each block is whole
// all the same.
void nap() {
  std::cout << "before the nap" << std::endl;
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  std::cout << "after the nap" << std::endl;
}

TEST(NapsA, Nap) { nap(); }
TEST(NapsB, Nap) { nap(); }
TEST(NapsC, Nap) { nap(); }

}  // namespace
