// The CTest discovery script against a program whose case names hold what
// CMake treats specially: each case becomes one test, named as the case and
// running exactly that case.
#include <gtest/gtest.h>

#include <fstream>

#include "bridle/platform/temp_dir.hpp"
#include "tests/program_run.hpp"

namespace {

using end_to_end::file_text;
using end_to_end::run_program_as_is;

const std::string kSuite = ODD_NAMES_SUITE_PATH;

std::size_t count_of(const std::string& text, const std::string& part) {
  std::size_t count = 0;
  for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++count;
  return count;
}

class DiscoveryScript : public testing::Test {
 protected:
  void SetUp() override {
    auto made = bridle::platform::TempDir::create();
    ASSERT_TRUE(made.has_value());
    dir_.emplace(std::move(*made));
  }

  /// Runs the script for the suite into `cases_file`, with the options file
  /// `options` (CMake text) when it is not empty, and makes CTest read it.
  void discover(const std::string& options = "", const std::string& cases_file = "cases.cmake",
                const std::string& program = kSuite) {
    std::vector<std::string> arguments = {"-D", "PROGRAM=" + program, "-D",
                                          "OUTPUT=" + (dir_->path() / cases_file).string()};
    if (!options.empty()) {
      std::ofstream(dir_->path() / "options.cmake") << options;
      arguments.insert(arguments.end(),
                       {"-D", "OPTIONS=" + (dir_->path() / "options.cmake").string()});
    }
    arguments.insert(arguments.end(), {"-P", DISCOVERY_SCRIPT});
    auto run = run_program_as_is(CMAKE_PATH, arguments);
    ASSERT_EQ(run.exit_code, 0) << run.err;
    std::ofstream(dir_->path() / "CTestTestfile.cmake", std::ios::app)
        << "include(\"" << cases_file << "\")\n";
  }

  std::string cases(const std::string& cases_file = "cases.cmake") const {
    return file_text(dir_->path() / cases_file);
  }

  end_to_end::ProgramRun ctest(std::vector<std::string> arguments) const {
    arguments.insert(arguments.begin(), {"--test-dir", dir_->path().string()});
    return run_program_as_is(CTEST_PATH, std::move(arguments));
  }

  std::optional<bridle::platform::TempDir> dir_;
};

/// The text with every "PROGRAM" replaced by the suite's path as the script
/// brackets it.
std::string with_program(std::string text) {
  const std::string program = "[=[" + kSuite + "]=]";
  for (auto at = text.find("PROGRAM"); at != std::string::npos;
       at = text.find("PROGRAM", at + program.size())) {
    text.replace(at, std::string_view("PROGRAM").size(), program);
  }
  return text;
}

TEST_F(DiscoveryScript, WritesOneTestPerCaseWithItsNameIntact) {
  discover();
  EXPECT_EQ(
      cases(),
      with_program("add_test([=[%3B stays]=] PROGRAM --exact -- [=[%3B stays]=])\n"
                   "set_tests_properties([=[%3B stays]=] PROPERTIES LABELS unit)\n"
                   "add_test([=[--]=] PROGRAM --exact -- [=[--]=])\n"
                   "set_tests_properties([=[--]=] PROPERTIES LABELS unit)\n"
                   "add_test([=[--list]=] PROGRAM --exact -- [=[--list]=])\n"
                   "set_tests_properties([=[--list]=] PROPERTIES LABELS unit)\n"
                   "add_test([=[-x]=] PROGRAM --exact -- [=[-x]=])\n"
                   "set_tests_properties([=[-x]=] PROPERTIES LABELS unit)\n"
                   "add_test([=[100%]=] PROGRAM --exact -- [=[100%]=])\n"
                   "set_tests_properties([=[100%]=] PROPERTIES LABELS unit)\n"
                   "add_test([=[[in brackets]]=] PROGRAM --exact -- [=[[in brackets]]=])\n"
                   "set_tests_properties([=[[in brackets]]=] PROPERTIES LABELS unit)\n"
                   "add_test([=[a;b]=] PROGRAM --exact -- [=[a;b]=])\n"
                   "set_tests_properties([=[a;b]=] PROPERTIES LABELS unit)\n"
                   "add_test([=[close]bracket]=] PROGRAM --exact -- [=[close]bracket]=])\n"
                   "set_tests_properties([=[close]bracket]=] PROPERTIES LABELS integration)\n"
                   "add_test([==[ends]=]==] PROGRAM --exact -- [==[ends]=]==])\n"
                   "set_tests_properties([==[ends]=]==] PROPERTIES LABELS unit)\n"
                   "add_test([=[open[bracket]=] PROGRAM --exact -- [=[open[bracket]=])\n"
                   "set_tests_properties([=[open[bracket]=] PROPERTIES LABELS unit DISABLED TRUE)\n"
                   "add_test([=[plain]=] PROGRAM --exact -- [=[plain]=])\n"
                   "set_tests_properties([=[plain]=] PROPERTIES LABELS unit)\n"
                   "add_test([=[two words]=] PROGRAM --exact -- [=[two words]=])\n"
                   "set_tests_properties([=[two words]=] PROPERTIES LABELS unit)\n"
                   "add_test([=[x]==]y]=] PROGRAM --exact -- [=[x]==]y]=])\n"
                   "set_tests_properties([=[x]==]y]=] PROPERTIES LABELS unit)\n"));
}

TEST_F(DiscoveryScript, CTestListsAndRunsEachCaseOnce) {
  discover();
  auto listed = ctest({"-N"});
  ASSERT_EQ(listed.exit_code, 0) << listed.err;
  EXPECT_NE(listed.out.find("  Test  #1: %3B stays\n"
                            "  Test  #2: --\n"
                            "  Test  #3: --list\n"
                            "  Test  #4: -x\n"
                            "  Test  #5: 100%\n"
                            "  Test  #6: [in brackets]\n"
                            "  Test  #7: a;b\n"
                            "  Test  #8: close]bracket\n"
                            "  Test  #9: ends]=\n"
                            "  Test #10: open[bracket (Disabled)\n"
                            "  Test #11: plain\n"
                            "  Test #12: two words\n"
                            "  Test #13: x]==]y\n"
                            "\nTotal Tests: 13\n"),
            std::string::npos)
      << listed.out;

  auto integration = ctest({"-N", "-L", "integration"});
  EXPECT_NE(integration.out.find("  Test #8: close]bracket\n\nTotal Tests: 1\n"), std::string::npos)
      << integration.out;

  // A test whose name reached the program changed, or was read as an
  // option, would select no case or every case and still pass: every test
  // must have run exactly one.
  auto ran = ctest({"-V"});
  EXPECT_EQ(ran.exit_code, 0) << ran.out << ran.err;
  EXPECT_EQ(count_of(ran.out,
                     "test result: ok. 1 passed; 0 failed; 0 ignored; 0 measured; 12 "
                     "filtered out"),
            12u)
      << ran.out;
  EXPECT_NE(ran.out.find("open[bracket (Disabled)"), std::string::npos) << ran.out;
}

// The options: a prefix and a suffix around each test's name, arguments
// before the selection, properties after the kind's label, a working folder.
TEST_F(DiscoveryScript, OptionsShapeEveryTest) {
  discover(
      "set(TEST_PREFIX [=[one.]=])\n"
      "set(TEST_SUFFIX [=[ (x)]=])\n"
      "set(EXTRA_ARGS [=[--format]=] [=[terse]=] [=[a%3Bb]=])\n"
      "set(PROPERTIES [=[TIMEOUT]=] [=[30]=] [=[ENVIRONMENT]=] [=[A=1%3BB=2%25]=])\n"
      "set(WORKING_DIRECTORY [=[/tmp/some dir]=])\n"
      "set(DISCOVERY_TIMEOUT 20)\n");
  std::string text = cases();
  EXPECT_NE(text.find(with_program(
                "add_test([=[one.-x (x)]=] PROGRAM [=[--format]=] [=[terse]=] [=[a;b]=] --exact "
                "-- [=[-x]=])\n"
                "set_tests_properties([=[one.-x (x)]=] PROPERTIES LABELS unit WORKING_DIRECTORY "
                "[=[/tmp/some dir]=] [=[TIMEOUT]=] [=[30]=] [=[ENVIRONMENT]=] [=[A=1;B=2%]=])\n")),
            std::string::npos)
      << text;
}

// Two programs with cases of the same names stay apart under two prefixes:
// each test runs its own case once.
TEST_F(DiscoveryScript, PrefixesKeepProgramsWithTheSameCasesApart) {
  discover("set(TEST_PREFIX [=[first/]=])\n", "first.cmake");
  discover("set(TEST_PREFIX [=[second/]=])\n", "second.cmake");
  auto listed = ctest({"-N"});
  EXPECT_NE(listed.out.find("Total Tests: 26\n"), std::string::npos) << listed.out;
  EXPECT_NE(listed.out.find(": first/plain\n"), std::string::npos) << listed.out;
  EXPECT_NE(listed.out.find(": second/plain\n"), std::string::npos) << listed.out;
  auto ran = ctest({"-V", "-R", "plain"});
  EXPECT_EQ(ran.exit_code, 0) << ran.out << ran.err;
  EXPECT_EQ(count_of(ran.out, "test plain ... ok\n"), 2u) << ran.out;
  EXPECT_EQ(count_of(ran.out, "1 passed; 0 failed; 0 ignored; 0 measured; 12 filtered out"), 2u)
      << ran.out;
}

// A listing that hangs stops the build at its limit instead of holding it.
TEST_F(DiscoveryScript, AListingPastItsLimitFails) {
  std::ofstream(dir_->path() / "options.cmake") << "set(DISCOVERY_TIMEOUT 1)\n";
  auto run = run_program_as_is(
      CMAKE_PATH,
      {"-D", "PROGRAM=/bin/sleep", "-D", "OUTPUT=" + (dir_->path() / "x.cmake").string(), "-D",
       "OPTIONS=" + (dir_->path() / "options.cmake").string(), "-P", DISCOVERY_SCRIPT});
  EXPECT_NE(run.exit_code, 0);
  EXPECT_NE(run.err.find("the limit is 1 s, DISCOVERY_TIMEOUT"), std::string::npos) << run.err;
}

// Cases of a group never overlap under `ctest -j` either: each test of the
// group takes a lock named after it, and an exclusive case runs alone.
TEST_F(DiscoveryScript, GroupsAndExclusiveCasesHoldUnderParallelCtest) {
  const std::string suite = GROUP_SUITE_PATH;
  discover("", "cases.cmake", suite);
  const std::string text = cases();
  const std::string program = "[=[" + suite + "]=]";
  EXPECT_NE(text.find("add_test([=[member_3]=] " + program +
                      " --exact -- [=[member_3]=])\n"
                      "set_tests_properties([=[member_3]=] PROPERTIES LABELS unit RESOURCE_LOCK "
                      "[=[shared]=])\n"),
            std::string::npos)
      << text;
  EXPECT_NE(text.find("set_tests_properties([=[alone]=] PROPERTIES LABELS unit RUN_SERIAL TRUE)\n"),
            std::string::npos)
      << text;
  EXPECT_NE(text.find("set_tests_properties([=[free_0]=] PROPERTIES LABELS unit)\n"),
            std::string::npos)
      << text;
  EXPECT_EQ(count_of(text, "RESOURCE_LOCK"), 6u);
  EXPECT_EQ(count_of(text, "RUN_SERIAL"), 1u);
  auto run = ctest({"-j", "4"});
  EXPECT_EQ(run.exit_code, 0) << run.out << run.err;
}

}  // namespace
