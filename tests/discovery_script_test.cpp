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
    auto run =
        run_program_as_is(CMAKE_PATH, {"-D", "PROGRAM=" + kSuite, "-D",
                                       "OUTPUT=" + cases_file().string(), "-P", DISCOVERY_SCRIPT});
    ASSERT_EQ(run.exit_code, 0) << run.err;
    std::ofstream(dir_->path() / "CTestTestfile.cmake") << "include(\"cases.cmake\")\n";
  }

  std::filesystem::path cases_file() const { return dir_->path() / "cases.cmake"; }

  end_to_end::ProgramRun ctest(std::vector<std::string> arguments) const {
    arguments.insert(arguments.begin(), {"--test-dir", dir_->path().string()});
    return run_program_as_is(CTEST_PATH, std::move(arguments));
  }

  std::optional<bridle::platform::TempDir> dir_;
};

TEST_F(DiscoveryScript, WritesOneTestPerCaseWithItsNameIntact) {
  std::string expected =
      "add_test([=[%3B stays]=] PROGRAM --exact [=[%3B stays]=])\n"
      "set_tests_properties([=[%3B stays]=] PROPERTIES LABELS unit)\n"
      "add_test([=[100%]=] PROGRAM --exact [=[100%]=])\n"
      "set_tests_properties([=[100%]=] PROPERTIES LABELS unit)\n"
      "add_test([=[a;b]=] PROGRAM --exact [=[a;b]=])\n"
      "set_tests_properties([=[a;b]=] PROPERTIES LABELS unit)\n"
      "add_test([=[close]bracket]=] PROGRAM --exact [=[close]bracket]=])\n"
      "set_tests_properties([=[close]bracket]=] PROPERTIES LABELS integration)\n"
      "add_test([==[ends]=]==] PROGRAM --exact [==[ends]=]==])\n"
      "set_tests_properties([==[ends]=]==] PROPERTIES LABELS unit)\n"
      "add_test([=[open[bracket]=] PROGRAM --exact [=[open[bracket]=])\n"
      "set_tests_properties([=[open[bracket]=] PROPERTIES LABELS unit DISABLED TRUE)\n"
      "add_test([=[plain]=] PROGRAM --exact [=[plain]=])\n"
      "set_tests_properties([=[plain]=] PROPERTIES LABELS unit)\n"
      "add_test([=[x]==]y]=] PROGRAM --exact [=[x]==]y]=])\n"
      "set_tests_properties([=[x]==]y]=] PROPERTIES LABELS unit)\n";
  const std::string program = "[=[" + kSuite + "]=]";
  for (auto at = expected.find("PROGRAM"); at != std::string::npos;
       at = expected.find("PROGRAM", at + program.size())) {
    expected.replace(at, std::string_view("PROGRAM").size(), program);
  }
  EXPECT_EQ(file_text(cases_file()), expected);
}

TEST_F(DiscoveryScript, CTestListsAndRunsEachCaseOnce) {
  auto listed = ctest({"-N"});
  ASSERT_EQ(listed.exit_code, 0) << listed.err;
  EXPECT_NE(listed.out.find("  Test #1: %3B stays\n"
                            "  Test #2: 100%\n"
                            "  Test #3: a;b\n"
                            "  Test #4: close]bracket\n"
                            "  Test #5: ends]=\n"
                            "  Test #6: open[bracket (Disabled)\n"
                            "  Test #7: plain\n"
                            "  Test #8: x]==]y\n"
                            "\nTotal Tests: 8\n"),
            std::string::npos)
      << listed.out;

  auto integration = ctest({"-N", "-L", "integration"});
  EXPECT_NE(integration.out.find("  Test #4: close]bracket\n\nTotal Tests: 1\n"), std::string::npos)
      << integration.out;

  // A test whose name reached the program changed would select no case and
  // still pass: every test must have run exactly one.
  auto ran = ctest({"-V"});
  EXPECT_EQ(ran.exit_code, 0) << ran.out << ran.err;
  EXPECT_EQ(count_of(ran.out,
                     "test result: ok. 1 passed; 0 failed; 0 ignored; 0 measured; 7 "
                     "filtered out"),
            7u)
      << ran.out;
  EXPECT_NE(ran.out.find("open[bracket (Disabled)"), std::string::npos) << ran.out;
}

}  // namespace
