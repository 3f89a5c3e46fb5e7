// The stand-in CLI on its own: the behaviour the checks do not reach.
#include <gtest/gtest.h>

#include <fstream>

#include "bridle/platform/process.hpp"
#include "bridle/platform/temp_dir.hpp"
#include "tests/program_run.hpp"

namespace {

using end_to_end::run_program;

const std::string kZem = ZEM_PATH;

// Sets both variables because the CLI reads PEXA_HOME before HOME; either way its data stays in
// the .pexa folder of the test's own home.
end_to_end::ProgramRun zem(std::vector<std::string> arguments, const std::filesystem::path& home) {
  return run_program(kZem, std::move(arguments),
                     {{"HOME", home.string()}, {"PEXA_HOME", (home / ".pexa").string()}});
}

// The poll rows are turned down while their options are read, before any folder is looked at. Each
// message has to be the whole of standard error, and standard output stays empty, so that a caller
// reading pulses sees none.
TEST(StandInCli, BadInputGetsOneLineAndANonZeroExit) {
  auto home = bridle::platform::TempDir::create();
  ASSERT_TRUE(home);
  const std::pair<std::vector<std::string>, std::string> cases[] = {
      {{}, "error: no command given (try --help)\n"},
      {{"frobnicate"}, "error: unknown command 'frobnicate' (try --help)\n"},
      {{"poll", "x"},
       "error: usage: zem.exe poll ID listen --once [--psyche] [--pulse-interval N] [--setup]\n"},
      {{"poll", "../x", "listen", "--once"}, "error: invalid listener id '../x'\n"},
      {{"poll", "x", "listen", "--pulse-interval", "soon"},
       "error: --pulse-interval needs a number of seconds, got 'soon'\n"},
      {{"poll", "x", "listen", "--loud"}, "error: unknown poll argument '--loud'\n"},
  };
  for (const auto& [arguments, message] : cases) {
    auto run = zem(arguments, home->path());
    EXPECT_EQ(run.exit_code, 64) << message;
    EXPECT_EQ(run.err, message);
    EXPECT_EQ(run.out, "");
  }
}

// A poll reports a message at once, keeps it, and wipes the inbox only with --setup.
TEST(StandInCli, PollKeepsMessagesUnlessSetUp) {
  auto home = bridle::platform::TempDir::create();
  ASSERT_TRUE(home);
  auto inbox = home->path() / ".pexa" / "zovedi" / "l1" / "inbox";
  std::filesystem::create_directories(inbox);
  // The unnamed stream is closed at the end of this statement, so the message is on disk before
  // the poll starts.
  std::ofstream(inbox / "m.msg") << "hi";
  // The waiting message ends the wait at its first check, so the interval of 30 seconds is not
  // spent.
  auto run = zem({"poll", "l1", "listen", "--once", "--pulse-interval", "30"}, home->path());
  EXPECT_EQ(run.exit_code, 0);
  EXPECT_EQ(run.out, "PULSE_TRIGGER\n");
  EXPECT_TRUE(std::filesystem::exists(inbox / "m.msg"));
  // The wipe leaves nothing to wait for, so only the deadline can end this poll. An interval of 0
  // makes it pass at once, where the default would hold the test for 30 seconds.
  auto setup =
      zem({"poll", "l1", "listen", "--once", "--setup", "--pulse-interval", "0"}, home->path());
  EXPECT_EQ(setup.exit_code, 0);
  EXPECT_FALSE(std::filesystem::exists(inbox / "m.msg"));
}

// A listener record whose process has ended is stale: the poll goes on.
// One whose process runs (this test's) makes the poll a duplicate.
TEST(StandInCli, OnlyALiveListenerIsADuplicate) {
  // The child has ended by the time its output is returned, which makes its pid the stale one.
  auto ended = run_program(PLATFORM_TEST_CHILD_PATH, {"pid"}).out;
  ASSERT_FALSE(ended.empty());
  const std::pair<std::string, bool> records[] = {
      {ended, false}, {std::to_string(bridle::platform::current_process_id()), true}};
  for (const auto& [pid, duplicate] : records) {
    SCOPED_TRACE(pid);
    auto home = bridle::platform::TempDir::create();
    ASSERT_TRUE(home);
    auto listener = home->path() / ".pexa" / "zovedi" / "l3";
    std::filesystem::create_directories(listener / "inbox");
    // The pid is written as a bare number, because a quoted one would not be read as a pid and the
    // poll would go on in both rows.
    std::ofstream(listener / "info.json") << R"({"pid":)" + pid + "}";
    std::ofstream(listener / "inbox" / "m.msg") << "hi";
    auto run = zem({"poll", "l3", "listen", "--once", "--pulse-interval", "30"}, home->path());
    if (duplicate) {
      // The inbox holds a message in this row too, so the empty output below shows that the
      // duplicate check comes before the wait and its pulse.
      EXPECT_EQ(run.err, "DUPLICATE: listener l3 already runs as pid " + pid + "\n");
      EXPECT_EQ(run.out, "");
    } else {
      EXPECT_EQ(run.exit_code, 0);
      EXPECT_EQ(run.out, "PULSE_TRIGGER\n");
      EXPECT_EQ(run.err, "");
    }
  }
}

// The first call runs before the data folder exists, which counts as having no listeners and not
// as an error. Pid 1 serves as a process that is running for as long as the system is. The record
// alone is enough to be listed; no inbox is made here.
TEST(StandInCli, ListNamesRegisteredListeners) {
  auto home = bridle::platform::TempDir::create();
  ASSERT_TRUE(home);
  EXPECT_EQ(zem({"list"}, home->path()).err, "No zems.\n");
  auto listener = home->path() / ".pexa" / "zovedi" / "l2";
  std::filesystem::create_directories(listener);
  std::ofstream(listener / "info.json") << R"({"pid":1})";
  auto run = zem({"list"}, home->path());
  EXPECT_EQ(run.out, "l2 (pid 1, running)\n");
  EXPECT_EQ(run.err, "");
}

}  // namespace
