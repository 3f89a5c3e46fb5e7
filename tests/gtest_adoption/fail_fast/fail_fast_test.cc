// A failing test that first waits until the tests of other workers run,
// then tests that would sleep for seconds: for --gtest_fail_fast with any
// number of worker processes. Where FAIL_FAST_MARKS names a folder, each
// sleeping test leaves a file there named after it with ".started" added
// as it starts, holding its process id, and one with ".finished" added
// should it ever wake; the failing test waits for FAIL_FAST_WAIT_FOR start
// files. FAIL_FAST_DELAY_MS: how long the failing test sleeps first.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

namespace {

std::filesystem::path marks() {
  const char* folder = std::getenv("FAIL_FAST_MARKS");
  return folder != nullptr ? folder : "";
}

std::size_t number_in(const char* variable) {
  const char* value = std::getenv(variable);
  return value != nullptr ? std::stoul(value) : 0;
}

std::size_t starts_so_far() {
  std::size_t starts = 0;
  std::error_code ignored;
  for (const auto& entry : std::filesystem::directory_iterator(marks(), ignored)) {
    if (entry.path().extension() == ".started") ++starts;
  }
  return starts;
}

void mark(const std::string& name) {
  if (marks().empty()) return;
  std::ofstream(marks() / (name + ".tmp")) << ::getpid() << "\n";
  // Whole once it has its name: the failing test never counts a file
  // still being written.
  std::filesystem::rename(marks() / (name + ".tmp"), marks() / (name + ".started"));
}

void sleep_a_while() {
  const testing::TestInfo* test = testing::UnitTest::GetInstance()->current_test_info();
  const std::string name = std::string(test->test_suite_name()) + "." + test->name();
  mark(name);
  std::this_thread::sleep_for(std::chrono::seconds(4));
  if (!marks().empty()) std::ofstream(marks() / (name + ".finished")) << "woke\n";
}

TEST(FailsFirst, OnceOthersRun) {
  std::this_thread::sleep_for(std::chrono::milliseconds(number_in("FAIL_FAST_DELAY_MS")));
  const std::size_t wanted = number_in("FAIL_FAST_WAIT_FOR");
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (starts_so_far() < wanted && std::chrono::steady_clock::now() < until) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  FAIL() << "failed with " << starts_so_far() << " others running";
}

TEST(SleepsA, Long) { sleep_a_while(); }
TEST(SleepsB, Long) { sleep_a_while(); }
TEST(SleepsC, Long) { sleep_a_while(); }
TEST(SleepsD, Long) { sleep_a_while(); }
TEST(SleepsE, Long) { sleep_a_while(); }
TEST(SleepsF, Long) { sleep_a_while(); }

}  // namespace
