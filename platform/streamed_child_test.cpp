#include "bridle/platform/streamed_child.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <thread>

namespace {

using bridle::platform::StreamedChild;
using Clock = std::chrono::steady_clock;

/// How long what must come may take: past it the test fails, not stalls.
constexpr auto kPatience = std::chrono::seconds(30);

bridle::platform::Command child_command(std::vector<std::string> arguments) {
  return {.program = TEST_CHILD_PATH, .arguments = std::move(arguments), .environment = {}};
}

struct Output {
  std::string standard_output;
  std::string standard_error;
  bool ended = false;
};

/// Reads until the child's streams end, or `until` is in `standard_output`.
Output read_until_end(StreamedChild& child, std::string_view until = {}) {
  Output all;
  const auto give_up = Clock::now() + kPatience;
  while (Clock::now() < give_up) {
    auto chunk = child.read(give_up);
    if (!chunk) {
      ADD_FAILURE() << chunk.error().message();
      break;
    }
    all.standard_output += chunk->standard_output;
    all.standard_error += chunk->standard_error;
    all.ended = chunk->ended;
    if (all.ended || (!until.empty() && all.standard_output.find(until) != std::string::npos))
      break;
  }
  return all;
}

/// Whether the process runs; a killed one may stay a zombie on POSIX until
/// whoever inherited it reaps it.
bool running(unsigned long pid) {
#ifdef _WIN32
  return bridle::platform::process_is_alive(pid);
#else
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string text;
  return std::getline(stat, text) && text.find(") Z ") == std::string::npos;
#endif
}

bool ends_soon(unsigned long pid) {
  for (int tries = 0; tries < 500 && running(pid); ++tries)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  return !running(pid);
}

/// How a child that was killed ends.
void expect_killed(const bridle::platform::ProcessEnd& end) {
#ifdef _WIN32
  EXPECT_EQ(end.exit_status, 1);
  EXPECT_FALSE(end.status_means_an_exit);
#else
  EXPECT_EQ(end.signal, SIGKILL);
  EXPECT_FALSE(end.exit_status);
#endif
}

// What the child prints arrives while it runs, before it ends.
TEST(StreamedChild, OutputArrivesAsItIsWritten) {
  const auto go = std::filesystem::temp_directory_path() / "streamed_child_test_go";
  std::filesystem::remove(go);
  auto child = StreamedChild::start(
      child_command({"wait-for-file", bridle::platform::path_argument(go)}), {}, false);
  ASSERT_TRUE(child) << child.error().message();
  auto first = child->read(Clock::now() + kPatience);
  ASSERT_TRUE(first) << first.error().message();
  EXPECT_EQ(first->standard_output, "first\n");
  EXPECT_FALSE(first->ended);
  // It waits for the file, so nothing more comes yet.
  auto nothing = child->read(Clock::now() + std::chrono::milliseconds(100));
  ASSERT_TRUE(nothing) << nothing.error().message();
  EXPECT_EQ(nothing->standard_output, "");
  EXPECT_FALSE(nothing->ended);
  std::ofstream(go).put('x');
  const Output rest = read_until_end(*child);
  std::filesystem::remove(go);
  EXPECT_EQ(rest.standard_output, "second\n");
  EXPECT_TRUE(rest.ended);
  EXPECT_EQ(child->finish().exit_status, 0);
}

// A hanging child is seen at the deadline, with nothing read, and then
// killed with its tree, by `kill_tree` or by `finish` itself.
TEST(StreamedChild, HangingChildIsSeenAtTheDeadlineAndKilled) {
  for (bool kill_first : {true, false}) {
    SCOPED_TRACE(kill_first ? "kill_tree, then finish" : "finish alone");
    auto child = StreamedChild::start(child_command({"hang"}), {}, false);
    ASSERT_TRUE(child) << child.error().message();
    EXPECT_EQ(read_until_end(*child, "\n").standard_output, "started\n");
    auto at_deadline = child->read(Clock::now() + std::chrono::milliseconds(200));
    ASSERT_TRUE(at_deadline) << at_deadline.error().message();
    EXPECT_EQ(at_deadline->standard_output, "");
    EXPECT_EQ(at_deadline->standard_error, "");
    EXPECT_FALSE(at_deadline->ended);
    if (kill_first) {
      child->kill_tree();
      EXPECT_TRUE(read_until_end(*child).ended);
    }
    expect_killed(child->finish());
  }
}

// A child left running when its owner goes is killed and reaped.
TEST(StreamedChild, DestructorKillsTheChild) {
  unsigned long pid = 0;
  {
    auto child = StreamedChild::start(child_command({"pid-and-hang"}), {}, false);
    ASSERT_TRUE(child) << child.error().message();
    pid = std::stoul(read_until_end(*child, "\n").standard_output);
    ASSERT_TRUE(running(pid));
  }
  EXPECT_TRUE(ends_soon(pid));
}

// Once the child has exited, a process it left holding the pipes delays the
// end of reading by the grace period only, and `finish` kills it.
TEST(StreamedChild, LeftoverProcessHoldingThePipes) {
  auto child = StreamedChild::start(child_command({"leave-behind"}), {}, false);
  ASSERT_TRUE(child) << child.error().message();
  const Output output = read_until_end(*child, "\n");
  ASSERT_FALSE(output.standard_output.empty());
  const unsigned long pid = std::stoul(output.standard_output);
  EXPECT_TRUE(read_until_end(*child).ended);
  EXPECT_TRUE(running(pid));
  EXPECT_EQ(child->finish().exit_status, 0);
  EXPECT_TRUE(ends_soon(pid));
}

TEST(StreamedChild, StartsInTheWorkingDirectoryGiven) {
  const auto directory = std::filesystem::temp_directory_path() / "streamed_child_test_directory";
  std::filesystem::create_directories(directory);
  for (const auto& [given, expected] :
       {std::pair{directory, std::string("streamed_child_test_directory")},
        std::pair{std::filesystem::path(), std::filesystem::current_path().filename().string()}}) {
    auto child = StreamedChild::start(child_command({"cwd"}), given, false);
    ASSERT_TRUE(child) << child.error().message();
    EXPECT_EQ(read_until_end(*child).standard_output, expected) << given;
    child->finish();
  }
  std::filesystem::remove(directory);
}

// With one stream, what the child writes on both arrives in its order.
TEST(StreamedChild, OneStreamKeepsTheOrderOfBoth) {
  struct Row {
    bool one_stream;
    const char* standard_output;
    const char* standard_error;
  };
  for (const Row& row : {Row{true, "out 1\nerr 1\nout 2\nerr 2\n", ""},
                         Row{false, "out 1\nout 2\n", "err 1\nerr 2\n"}}) {
    auto child = StreamedChild::start(child_command({"interleave"}), {}, row.one_stream);
    ASSERT_TRUE(child) << child.error().message();
    const Output output = read_until_end(*child);
    EXPECT_TRUE(output.ended);
    EXPECT_EQ(output.standard_output, row.standard_output) << row.one_stream;
    EXPECT_EQ(output.standard_error, row.standard_error) << row.one_stream;
    EXPECT_EQ(child->finish().exit_status, 0);
  }
}

// MiBs on both streams at once neither stall the child nor lose a byte.
TEST(StreamedChild, DrainsBothStreamsAsTheyFill) {
  for (bool one_stream : {false, true}) {
    auto child = StreamedChild::start(child_command({"flood", "4"}), {}, one_stream);
    ASSERT_TRUE(child) << child.error().message();
    const Output output = read_until_end(*child);
    EXPECT_TRUE(output.ended);
    EXPECT_EQ(output.standard_output.size(), (one_stream ? 8u : 4u) << 20) << one_stream;
    EXPECT_EQ(output.standard_error.size(), one_stream ? 0u : 4u << 20) << one_stream;
  }
}

TEST(StreamedChild, GivesTheExitStatus) {
#ifdef _WIN32
  const std::vector<std::pair<const char*, int>> rows{{"0", 0}, {"3", 3}, {"300", 300}};
#else
  const std::vector<std::pair<const char*, int>> rows{{"0", 0}, {"3", 3}, {"300", 44}};
#endif
  for (const auto& [code, status] : rows) {
    auto child = StreamedChild::start(child_command({"exit", code}), {}, false);
    ASSERT_TRUE(child) << child.error().message();
    EXPECT_TRUE(read_until_end(*child).ended);
    const auto end = child->finish();
    EXPECT_EQ(end.exit_status, status) << code;
    EXPECT_EQ(end.signal, 0);
#ifdef _WIN32
    EXPECT_FALSE(end.status_means_an_exit);
#else
    EXPECT_TRUE(end.status_means_an_exit);
#endif
  }
}

TEST(StreamedChild, StandardInputIsEmpty) {
  auto child = StreamedChild::start(child_command({"read-stdin"}), {}, false);
  ASSERT_TRUE(child) << child.error().message();
  EXPECT_EQ(read_until_end(*child).standard_output, "read 0 bytes\n");
}

TEST(StreamedChild, MissingProgramIsAnError) {
  auto child = StreamedChild::start(
      {.program = "/nonexistent/zem.exe", .arguments = {}, .environment = {}}, {}, false);
  EXPECT_FALSE(child);
}

}  // namespace
