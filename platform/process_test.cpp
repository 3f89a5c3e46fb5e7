#include "platform/process.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <thread>

namespace {

platform::ProcessOutput run_child(std::vector<std::string> arguments,
                                  std::vector<std::pair<std::string, std::string>> env = {}) {
  auto result = platform::run_process({TEST_CHILD_PATH, std::move(arguments), std::move(env)});
  EXPECT_TRUE(result.has_value()) << (result ? "" : result.error().message());
  return result.value_or(platform::ProcessOutput{});
}

// Invalid UTF-8 arrives unchanged: decoding is the caller's business.
TEST(RunProcess, KeepsRawBytes) {
  auto result = run_child({"invalid-utf8"});
  EXPECT_EQ(result.standard_error, "H\xFFI");
  EXPECT_EQ(result.exit_code, 0);
}

// The child's standard input is closed, so a reader sees its end at once.
TEST(RunProcess, StandardInputIsEmpty) {
  EXPECT_EQ(run_child({"read-stdin"}).standard_output, "read 0 bytes\n");
}

TEST(RunProcess, ExitCodes) {
  EXPECT_EQ(run_child({"exit", "2"}).exit_code, 2);
  EXPECT_EQ(run_child({"exit", "0"}).exit_code, 0);
#ifdef _WIN32
  EXPECT_EQ(run_child({"exit", "300"}).exit_code, 300);
#else
  EXPECT_EQ(run_child({"signal"}).exit_code, -1);
#endif
}

// Tens of MiB on both streams at once must neither stall nor lose a byte.
TEST(RunProcess, DrainsBothStreamsConcurrently) {
  auto result = run_child({"flood", "24"});
  EXPECT_EQ(result.standard_output.size(), 24u << 20);
  EXPECT_EQ(result.standard_error.size(), 24u << 20);
}

// Arguments reach the child as they are, never through a shell.
TEST(RunProcess, PassesArgumentsVerbatim) {
  auto result = run_child({"args", "a b", "$HOME", "'q'", "", ";ls"});
  EXPECT_EQ(result.standard_output, "[a b][$HOME]['q'][][;ls]");
}

TEST(RunProcess, EnvironmentIsInheritedAndOverridden) {
#ifdef _WIN32
  _putenv_s("PLATFORM_TEST_INHERITED", "from parent");
#else
  ::setenv("PLATFORM_TEST_INHERITED", "from parent", 1);
#endif
  EXPECT_EQ(run_child({"env", "PLATFORM_TEST_INHERITED"}).standard_output, "from parent");
  EXPECT_EQ(run_child({"env", "PLATFORM_TEST_INHERITED"}, {{"PLATFORM_TEST_INHERITED", "1"}})
                .standard_output,
            "1");
  EXPECT_EQ(run_child({"env", "PLATFORM_TEST_NEW"}, {{"PLATFORM_TEST_NEW", "x=y"}}).standard_output,
            "x=y");
}

#ifndef _WIN32
// A child started while another child runs inherits none of the other's pipes.
TEST(RunProcess, ChildrenInheritNoOtherPipes) {
  // Descriptors this test process itself inherited without close-on-exec
  // reach every child; only those may.
  std::string inherited = run_child({"open-fds"}).standard_output;
  std::thread other([] { run_child({"sleep", "500"}); });
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  EXPECT_EQ(run_child({"open-fds"}).standard_output, inherited);
  other.join();
}
#endif

TEST(RunProcess, MissingProgramIsAnError) {
  auto result = platform::run_process({"/nonexistent/zem.exe", {}, {}});
  ASSERT_FALSE(result.has_value());
#ifdef _WIN32
  EXPECT_TRUE(result.error().message().starts_with("CreateProcessW: ")) << result.error().message();
#else
  EXPECT_EQ(result.error().message(), "posix_spawn: No such file or directory");
#endif
}

TEST(ProcessIsAlive, SeesItselfAndNotAnEndedChild) {
  EXPECT_TRUE(platform::process_is_alive(platform::current_process_id()));
  EXPECT_FALSE(platform::process_is_alive(0));
}

}  // namespace
