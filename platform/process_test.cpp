#include "bridle/platform/process.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>

#ifndef _WIN32
#include <unistd.h>
#endif

namespace {

bridle::platform::ProcessOutput run_child(
    std::vector<std::string> arguments, std::vector<std::pair<std::string, std::string>> env = {}) {
  auto result =
      bridle::platform::run_process({TEST_CHILD_PATH, std::move(arguments), std::move(env)});
  EXPECT_TRUE(result.has_value()) << (result ? "" : result.error().message());
  return result.value_or(bridle::platform::ProcessOutput{});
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

TEST(EndThisProcess, FlushesTheStreamsAndEndsWithTheStatus) {
  for (const char* status : {"0", "7", "101"}) {
    auto run = run_child({"end-this-process", status});
    EXPECT_EQ(run.exit_code, std::atoi(status));
    EXPECT_EQ(run.standard_output, "buffered stdio\n");
    EXPECT_EQ(run.standard_error, "error\n");
  }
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

// A child starts in the working directory it is given, else in this
// process's own.
TEST(RunProcess, StartsInItsWorkingDirectory) {
  const auto here = std::filesystem::current_path();
  const auto directory = std::filesystem::temp_directory_path() / "process_test_working_directory";
  std::filesystem::create_directories(directory);
  auto there = bridle::platform::run_process({.program = TEST_CHILD_PATH,
                                              .arguments = {"cwd"},
                                              .environment = {},
                                              .working_directory = directory});
  std::filesystem::remove(directory);
  ASSERT_TRUE(there) << there.error().message();
  EXPECT_EQ(there->standard_output, "process_test_working_directory");
  EXPECT_EQ(run_child({"cwd"}).standard_output, here.filename().string());
}

#ifndef _WIN32
// A child inherits no descriptor beyond the standard three: neither another
// running child's pipes nor one this process holds without close-on-exec.
TEST(RunProcess, ChildrenInheritOnlyTheStandardDescriptors) {
  int inheritable = ::dup(STDERR_FILENO);
  std::thread other([] { run_child({"sleep", "500"}); });
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  EXPECT_EQ(run_child({"open-fds"}).standard_output, "");
  other.join();
  ::close(inheritable);
}

// Once the child has exited, a process it left holding the pipes holds the
// run no longer than the grace period, and is killed with the child's group.
TEST(RunProcess, LeftoverProcessHoldingThePipes) {
  auto result = bridle::platform::run_process({"/bin/sh", {"-c", "sleep 1000 & echo $!"}, {}});
  ASSERT_TRUE(result) << result.error().message();
  EXPECT_EQ(result->exit_code, 0);
  ASSERT_FALSE(result->standard_output.empty());
  // Killed, it may stay a zombie until whoever inherited it reaps it.
  const std::string stat_path =
      "/proc/" + result->standard_output.substr(0, result->standard_output.find('\n')) + "/stat";
  auto running = [&] {
    std::ifstream stat(stat_path);
    std::string text;
    return std::getline(stat, text) && text.find(") Z ") == std::string::npos;
  };
  for (int tries = 0; tries < 200 && running(); ++tries) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  EXPECT_FALSE(running());
}
#endif

// Past its time limit the child is killed; what it wrote until then is kept.
TEST(RunProcess, TimeLimit) {
  bridle::platform::Command command{TEST_CHILD_PATH, {"hang"}, {}};
  command.time_limit = std::chrono::milliseconds(300);
  auto result = bridle::platform::run_process(command);
  ASSERT_TRUE(result) << result.error().message();
  EXPECT_TRUE(result->timed_out);
  EXPECT_EQ(result->exit_code, -1);
  EXPECT_EQ(result->standard_output, "started\n");

  command.arguments = {"exit", "3"};
  command.time_limit = std::chrono::seconds(60);
  result = bridle::platform::run_process(command);
  ASSERT_TRUE(result) << result.error().message();
  EXPECT_FALSE(result->timed_out);
  EXPECT_EQ(result->exit_code, 3);
}

#ifndef _WIN32
// A path whose bytes are not text reaches the child as it is.
TEST(PathArgument, KeepsEveryByte) {
  std::filesystem::path path = "/tmp/bad\xFF\xFE";
  auto result = run_child({"env", "PLATFORM_TEST_PATH"},
                          {{"PLATFORM_TEST_PATH", bridle::platform::path_argument(path)}});
  EXPECT_EQ(result.standard_output, "/tmp/bad\xFF\xFE");
}
#endif

TEST(RunProcess, MissingProgramIsAnError) {
  auto result = bridle::platform::run_process({"/nonexistent/zem.exe", {}, {}});
  ASSERT_FALSE(result.has_value());
#ifdef _WIN32
  EXPECT_TRUE(result.error().message().starts_with("CreateProcessW: ")) << result.error().message();
#else
  EXPECT_EQ(result.error().message(), "posix_spawn: No such file or directory");
#endif
}

TEST(ProcessIsAlive, SeesItselfAndNotAnEndedChild) {
  EXPECT_TRUE(bridle::platform::process_is_alive(bridle::platform::current_process_id()));
  EXPECT_FALSE(bridle::platform::process_is_alive(0));
  auto ended = run_child({"pid"}).standard_output;
  ASSERT_FALSE(ended.empty());
  EXPECT_FALSE(bridle::platform::process_is_alive(std::stoul(ended)));
}

}  // namespace
