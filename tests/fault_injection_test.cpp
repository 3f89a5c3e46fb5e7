// The harness under hostile conditions: its output going away in the middle of
// a run, files that cannot grow, huge outputs, many cases printing at once,
// and children that flood both pipes.
#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "bridle/platform/temp_dir.hpp"
#include "tests/program_run.hpp"

namespace {

using end_to_end::run_program;

const std::string kStress = STRESS_SUITE_PATH;
const std::string kIoError = "error: io error when listing tests: ";

/// Runs a bash script with the stress suite as $0. Only the program's standard
/// output is redirected by the scripts, so its standard error is the run's.
end_to_end::ProgramRun run_script(const std::string& script, end_to_end::Environment environment) {
  return run_program("/bin/bash", {"-c", script, kStress}, std::move(environment));
}

void expect_io_error(const end_to_end::ProgramRun& run, std::string_view reason) {
  EXPECT_EQ(run.exit_code, 101);
  EXPECT_TRUE(run.err.starts_with(kIoError)) << run.err;
  EXPECT_NE(run.err.find(reason), std::string::npos) << run.err;
  EXPECT_TRUE(run.err.ends_with("\n")) << run.err;
}

// The reader goes away after the first bytes while cases keep finishing. The
// run's report (about 230 KB) is far more than a pipe holds, so the harness
// cannot finish its writes before the reader is gone.
TEST(FaultInjection, StandardOutputClosedInTheMiddleOfARun) {
  for (const char* threads : {"1", "4"}) {
    SCOPED_TRACE(threads);
    auto run = run_script("\"$0\" --test-threads " + std::string(threads) +
                              " echo_ | head -c 300 >/dev/null; exit ${PIPESTATUS[0]}",
                          {{"STRESS_CASES", "10000"}});
    expect_io_error(run, "Broken pipe");
  }
}

// A file size limit makes writes fail part of the way through, as a device
// that fills up does; the signal the limit sends is ignored, as it is by
// programs that handle write errors.
TEST(FaultInjection, OutputFileStopsGrowingInTheMiddleOfARun) {
  auto dir = bridle::platform::TempDir::create();
  ASSERT_TRUE(dir);
  const std::string out = (dir->path() / "out.txt").string();
  const std::string log = (dir->path() / "run.log").string();
  struct Target {
    const char* what;
    std::string redirect;
  };
  for (const Target& target :
       {Target{"standard output", "--test-threads 2 echo_ >'" + out + "'"},
        Target{"log file", "--test-threads 2 --logfile '" + log + "' echo_ >/dev/null"}}) {
    SCOPED_TRACE(target.what);
    auto run = run_script("trap '' XFSZ; ulimit -f 16; \"$0\" " + target.redirect,
                          {{"STRESS_CASES", "3000"}});
    expect_io_error(run, "File too large");
  }
}

TEST(FaultInjection, LogFileOnAFullDevice) {
  auto run = run_program(kStress, {"--logfile", "/dev/full", "echo_"}, {{"STRESS_CASES", "10"}});
  expect_io_error(run, "No space left on device");
}

TEST(FaultInjection, CaseThatPrintsAHundredMebibytesWithCaptureOn) {
  auto run = end_to_end::run_program_as_is(kStress, {"--show-output", "--exact", "print_100_mib"});
  EXPECT_EQ(run.exit_code, 0) << run.err;
  const std::string header = "---- print_100_mib stdout ----\n";
  auto at = run.out.find(header);
  ASSERT_NE(at, std::string::npos);
  const std::string line = std::string(1023, 'm') + "\n";
  std::size_t begin = at + header.size();
  std::size_t lines = 0;
  while (run.out.compare(begin, line.size(), line) == 0) {
    begin += line.size();
    ++lines;
  }
  EXPECT_EQ(lines, 100u * 1024u);
  EXPECT_EQ(run.out.compare(begin, 1, "\n"), 0);
}

// Each of 10,000 cases prints its own name 100 times while eight run at once:
// every captured section holds exactly its own case's lines.
TEST(FaultInjection, TenThousandCasesInEightWorkersKeepTheirOwnOutput) {
  auto run = end_to_end::run_program_as_is(
      kStress, {"--test-threads", "8", "--show-output", "echo_"}, {{"STRESS_CASES", "10000"}});
  ASSERT_EQ(run.exit_code, 0) << run.err;
  EXPECT_NE(run.out.find("test result: ok. 10000 passed;"), std::string::npos);

  const std::string_view out = run.out;
  const std::string_view marker = "\n---- ";
  std::size_t sections = 0;
  std::size_t bad = 0;
  for (auto at = out.find(marker); at != std::string_view::npos; at = out.find(marker, at + 1)) {
    std::size_t name_begin = at + marker.size();
    std::size_t name_end = out.find(' ', name_begin);
    std::string_view name = out.substr(name_begin, name_end - name_begin);
    std::size_t body = out.find('\n', name_end) + 1;
    std::string expected;
    for (int i = 0; i < 100; ++i) expected.append(name).push_back('\n');
    if (out.substr(body, expected.size()) != expected ||
        out.substr(body + expected.size(), 1) != "\n") {
      if (++bad <= 3) ADD_FAILURE() << "section of " << name << " holds other output";
    }
    ++sections;
  }
  EXPECT_EQ(sections, 10000u);
  EXPECT_EQ(bad, 0u);
}

// Several cases at once each start a child that writes on both streams at
// once; every child's output arrives whole.
TEST(FaultInjection, CasesWhoseChildrenFloodBothStreams) {
  auto run = run_program(kStress, {"--test-threads", "4", "flood_"},
                         {{"STRESS_CHILD", PLATFORM_TEST_CHILD_PATH}, {"STRESS_FLOOD_MIB", "32"}});
  EXPECT_EQ(run.exit_code, 0) << run.out << run.err;
  EXPECT_NE(run.out.find("test result: ok. 4 passed;"), std::string::npos) << run.out;
}

// Fifteen workers each copy a program and run the copy at once, 600 times in
// all: a copy is never still open for writing in another worker's child when
// it is executed ("text file busy").
TEST(FaultInjection, CopiesRunAtOnceWhileOtherWorkersStartChildren) {
  auto run =
      run_program(kStress, {"--test-threads", "15", "copy_exec_"},
                  {{"STRESS_CHILD", PLATFORM_TEST_CHILD_PATH}, {"STRESS_COPY_CASES", "600"}});
  EXPECT_EQ(run.exit_code, 0) << run.out << run.err;
  EXPECT_NE(run.out.find("test result: ok. 600 passed;"), std::string::npos) << run.out;
}

}  // namespace
