// `bridle run --ctest` on a tree this test configures and builds: each
// framework's discovered cases, a program run whole and plain scripts.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <string>
#include <vector>

#include "bridle/platform/process.hpp"
#include "bridle/platform/temp_dir.hpp"

namespace {

using bridle::platform::ProcessOutput;

using Variables = std::vector<std::pair<std::string, std::string>>;

ProcessOutput run(const std::string& program, std::vector<std::string> arguments,
                  Variables environment = {}) {
  auto output = bridle::platform::run_process({.program = program,
                                               .arguments = std::move(arguments),
                                               .environment = std::move(environment),
                                               .time_limit = std::chrono::seconds(300)});
  EXPECT_TRUE(output.has_value()) << program;
  return output.value_or(ProcessOutput{});
}

ProcessOutput bridle_run(std::vector<std::string> arguments, Variables environment = {}) {
  arguments.insert(arguments.begin(), "run");
  auto output = run(BRIDLE_PATH, std::move(arguments), std::move(environment));
  // What changes between runs: the time, and where the sources are.
  static const std::regex kTime("finished in [0-9.]+s");
  output.standard_output = std::regex_replace(output.standard_output, kTime, "finished in T");
  std::string& out = output.standard_output;
  const std::string sources = std::string(CTEST_TREE_SOURCE) + "/";
  for (std::size_t at; (at = out.find(sources)) != std::string::npos;)
    out.erase(at, sources.size());
  return output;
}

std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  for (std::size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1)
    lines.push_back(text.substr(start, end - start));
  return lines;
}

/// Each case `bridle run` reported, by name: ok, FAILED or ignored.
std::map<std::string, std::string> bridle_verdicts(const std::string& out) {
  static const std::regex kCase("test (.+) \\.\\.\\. (ok|FAILED|ignored)");
  std::map<std::string, std::string> verdicts;
  for (const auto& line : lines_of(out)) {
    std::smatch match;
    if (std::regex_match(line, match, kCase)) verdicts[match[1]] = match[2];
  }
  return verdicts;
}

/// Each test CTest ran, in `bridle run`'s words: its listing's names, less
/// those it did not run (disabled: left out; skipped: ignored), the failed
/// ones FAILED and the rest ok.
std::map<std::string, std::string> ctest_verdicts(const std::string& build) {
  static const std::regex kListed(" *Test +#[0-9]+: (.+?)( \\(Disabled\\))?");
  static const std::regex kSettled("\t *[0-9]+ - (.+) \\(([A-Za-z ]+)\\)");
  std::map<std::string, std::string> verdicts;
  for (const auto& line : lines_of(run(CTEST_PATH, {"--test-dir", build, "-N"}).standard_output)) {
    std::smatch match;
    if (std::regex_match(line, match, kListed)) verdicts[match[1]] = "ok";
  }
  const auto ran = run(CTEST_PATH, {"--test-dir", build, "-j4"});
  EXPECT_EQ(ran.exit_code, 8) << ran.standard_output;
  for (const auto& line : lines_of(ran.standard_output)) {
    std::smatch match;
    if (!std::regex_match(line, match, kSettled)) continue;
    if (match[2] == "Disabled") {
      verdicts.erase(match[1]);
    } else {
      verdicts[match[1]] = match[2] == "Skipped" ? "ignored" : "FAILED";
    }
  }
  return verdicts;
}

/// The tree configured with this build's compiler and flags, the
/// frameworks' mains already compiled, and built.
std::string build_tree(const std::filesystem::path& directory) {
  const std::string build = (directory / "build").string();
  const auto configured = run(
      CMAKE_PATH,
      {"-S", CTEST_TREE_SOURCE, "-B", build, "-G", CTEST_TREE_GENERATOR,
       "-DCMAKE_MAKE_PROGRAM=" CTEST_TREE_MAKE_PROGRAM, "-DCMAKE_CXX_COMPILER=" CTEST_TREE_COMPILER,
       "-DCMAKE_BUILD_TYPE=" CTEST_TREE_BUILD_TYPE, "-DCMAKE_CXX_FLAGS=" CTEST_TREE_CXX_FLAGS,
       "-DCMAKE_EXE_LINKER_FLAGS=" CTEST_TREE_LINKER_FLAGS,
       "-DDOCTEST_MAIN_OBJECT=" DOCTEST_MAIN_OBJECT, "-DCATCH2_MAIN_OBJECT=" CATCH2_MAIN_OBJECT});
  EXPECT_EQ(configured.exit_code, 0) << configured.standard_output << configured.standard_error;
  const auto built = run(CMAKE_PATH, {"--build", build});
  EXPECT_EQ(built.exit_code, 0) << built.standard_output << built.standard_error;
  return build;
}

// Every test CTest registered runs once: a discovered case through its
// program, reported as its framework reports it, and whatever CTest runs
// whole with CTest's own reading of its end; the verdicts are CTest's.
TEST(BridleRunCtest, RunsEveryRegisteredTestAsCtestJudgesIt) {
  auto directory = bridle::platform::TempDir::create();
  ASSERT_TRUE(directory);
  const std::string build = build_tree(directory->path());
  if (HasFailure()) return;

  const auto bridle = bridle_run({"--ctest", build, "--test-threads", "2"});
  EXPECT_EQ(bridle.exit_code, 101);
  EXPECT_EQ(bridle.standard_error, "");
  const std::map<std::string, std::string> expected = {
      {"Math.Adds", "ok"},
      {"Math.Fails", "FAILED"},
      {"Math.Skips", "ignored"},
      {"Math.Aborts", "FAILED"},
      {"Math.RunsAfterTheAbort", "ok"},
      {"Env.ReadsTheTestsVariable", "ok"},
      {"adds", "ok"},
      {"adds, then carries", "ok"},
      {"subtracts wrongly", "FAILED"},
      {"starts in the data directory", "ok"},
      {"vectors can be sized", "ok"},
      {"a section fails", "FAILED"},
      {"hangs", "FAILED"},
      {"gtest_whole", "ok"},
      {"script_passes", "ok"},
      {"script_fails", "FAILED"},
      {"script_expected_to_fail", "ok"},
      {"script_skips", "ignored"},
      {"script_crashes", "FAILED"},
      {"script_in_data", "ok"},
      {"script_hangs", "FAILED"},
  };
  EXPECT_EQ(bridle_verdicts(bridle.standard_output), expected);
  // One line per case and nothing twice: the cases left out at discovery
  // and the disabled tests do not run.
  EXPECT_TRUE(bridle.standard_output.starts_with("\nrunning 21 tests\n")) << bridle.standard_output;
  const auto report = bridle.standard_output.find("\nfailures:\n");
  ASSERT_NE(report, std::string::npos) << bridle.standard_output;
  EXPECT_EQ(bridle.standard_output.substr(report),
            "\nfailures:\n"
            "\n---- Math.Fails ----\n"
            "tree_gtest_cases.cpp:8: Failure\n"
            "Expected equality of these values:\n"
            "  1 + 1\n"
            "    Which is: 2\n"
            "  3\n"
            "\n---- Math.Aborts ----\n"
            "the case stopped its process: it was ended by a signal\n"
            "\n---- subtracts wrongly ----\n"
            "doctest_cases.cpp:9: CHECK\n"
            "  3 - 1 == 1\n"
            "  with expansion: 2 == 1\n"
            "\n---- a section fails ----\n"
            "catch2_cases.cpp:16: CHECK\n"
            "  2 * 2 == 5\n"
            "  with expansion: 4 == 5\n"
            "\n---- hangs ----\n"
            "the case stopped its process: it ran past its time limit\n"
            "\n---- script_fails ----\n"
            "it exited with status 3\n"
            "script says 3\n"
            "script errs 3\n"
            "\n---- script_crashes ----\n"
            "it was ended by a signal\n"
            "\n---- script_hangs ----\n"
            "it ran past its TIMEOUT of 1000 ms\n"
            "\nfailures:\n"
            "    Math.Fails\n"
            "    Math.Aborts\n"
            "    subtracts wrongly\n"
            "    a section fails\n"
            "    hangs\n"
            "    script_fails\n"
            "    script_crashes\n"
            "    script_hangs\n"
            "\ntest result: FAILED. 11 passed; 8 failed; 2 ignored; 0 measured; 0 filtered out; "
            "finished in T\n\n");

  EXPECT_EQ(ctest_verdicts(build), expected);
}

// What cannot be run says so before anything runs; a tree of no tests runs
// nothing and passes.
TEST(BridleRunCtest, SaysWhatItCannotRun) {
  auto directory = bridle::platform::TempDir::create();
  ASSERT_TRUE(directory);
  const auto none = directory->path() / "none";
  const auto empty = directory->path() / "empty";
  std::filesystem::create_directories(none);
  std::filesystem::create_directories(empty);
  std::ofstream(empty / "CTestTestfile.cmake") << "# no tests\n";
  struct Row {
    std::vector<std::string> arguments;
    Variables environment;
    int status;
    std::string out;
    std::string err;
  };
  const Row rows[] = {
      {{"--ctest"}, {}, 101, "", "error: --ctest takes a build directory\n"},
      {{"--ctest", empty.string(), "--ctest-command"},
       {},
       101,
       "",
       "error: --ctest-command takes a program\n"},
      {{"--ctest", none.string()},
       {},
       101,
       "",
       "error: " + none.string() +
           " is not a build tree of CTest's: it has no CTestTestfile.cmake\n"},
      {{"--ctest", empty.string(), "--ctest-command", (none / "ctest").string()},
       {},
       101,
       "",
       "error: " + (none / "ctest").string() +
           " cannot be run: posix_spawn: No such file or directory\n"},
      {{"--ctest", empty.string()},
       {{"HARNESS_CTEST_COMMAND", (none / "ctest").string()}},
       101,
       "",
       "error: " + (none / "ctest").string() +
           " cannot be run: posix_spawn: No such file or directory\n"},
      {{"--ctest", empty.string(), "--ctest-command", CTEST_PATH},
       {},
       0,
       "\nrunning 0 tests\n\ntest result: ok. 0 passed; 0 failed; 0 ignored; 0 measured; 0 "
       "filtered out; finished in T\n\n",
       ""},
      // Found on PATH: the tree has no cache naming its cmake.
      {{"--ctest", empty.string()},
       {{"PATH", "/nowhere:" + std::filesystem::path(CTEST_PATH).parent_path().string()}},
       0,
       "\nrunning 0 tests\n\ntest result: ok. 0 passed; 0 failed; 0 ignored; 0 measured; 0 "
       "filtered out; finished in T\n\n",
       ""},
  };
  for (const Row& row : rows) {
    const auto bridle = bridle_run(row.arguments, row.environment);
    EXPECT_EQ(bridle.exit_code, row.status) << row.arguments.back();
    EXPECT_EQ(bridle.standard_output, row.out);
    EXPECT_EQ(bridle.standard_error, row.err);
  }
}

}  // namespace
