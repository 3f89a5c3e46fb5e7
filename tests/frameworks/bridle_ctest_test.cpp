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

/// The variables every run gets, so that the machine's own cannot change it.
Variables with_defaults(Variables variables) {
  for (const char* name :
       {"HARNESS_PARTITION", "HARNESS_RETRIES", "HARNESS_REPEAT", "HARNESS_CASE_TIMEOUT",
        "HARNESS_CTEST_COMMAND", "XML_OUTPUT_FILE", "TEST_SHARD_INDEX", "TEST_TOTAL_SHARDS",
        "GTEST_SHARD_INDEX", "GTEST_TOTAL_SHARDS", "FLAKY_MARK"}) {
    if (std::ranges::none_of(variables, [&](const auto& set) { return set.first == name; }))
      variables.emplace_back(name, "");
  }
  return variables;
}

ProcessOutput bridle_run(std::vector<std::string> arguments, Variables environment = {}) {
  arguments.insert(arguments.begin(), "run");
  auto output = run(BRIDLE_PATH, std::move(arguments), with_defaults(std::move(environment)));
  // What changes between runs: the time, and where the sources are.
  static const std::regex kTime("finished in [0-9.]+s");
  static const std::regex kExecTime("\"exec_time\": [0-9.e-]+");
  output.standard_output = std::regex_replace(output.standard_output, kTime, "finished in T");
  output.standard_output =
      std::regex_replace(output.standard_output, kExecTime, "\"exec_time\": T");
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

/// Each case `bridle run` reported, by name: ok, FAILED or ignored (less
/// what follows: the reason it was ignored, that it ran out of time).
std::map<std::string, std::string> bridle_verdicts(const std::string& out) {
  static const std::regex kCase("test (.+?) \\.\\.\\. (ok|FAILED|ignored)(?:, .*| \\(.*\\))?");
  std::map<std::string, std::string> verdicts;
  for (const auto& line : lines_of(out)) {
    std::smatch match;
    if (std::regex_match(line, match, kCase)) verdicts[match[1]] = match[2];
  }
  return verdicts;
}

/// Each section `---- NAME stdout ----` of the report by its name, with its
/// text to the next section or the end of the list.
std::map<std::string, std::string> sections(const std::string& out) {
  static const std::regex kHeading("---- (.+) stdout ----\n");
  std::map<std::string, std::string> found;
  for (auto it = std::sregex_iterator(out.begin(), out.end(), kHeading);
       it != std::sregex_iterator(); ++it) {
    const auto start = static_cast<std::size_t>(it->position() + it->length());
    const auto end = std::min(out.find("\n---- ", start), out.find("\n\nfailures", start));
    found[(*it)[1]] = out.substr(start, end - start);
  }
  return found;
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

/// The tree, built once for the tests that run it; empty when it could not
/// be built (the test that first asked has failed).
const std::string& built_tree() {
  static auto directory = bridle::platform::TempDir::create();
  static const std::string build = [] {
    if (!directory) {
      ADD_FAILURE() << "no temporary directory";
      return std::string{};
    }
    const std::string made = build_tree(directory->path());
    return ::testing::Test::HasFailure() ? std::string{} : made;
  }();
  return build;
}

// Every test CTest registered runs once: a discovered case through its
// program, reported as its framework reports it, and whatever CTest runs
// whole with CTest's own reading of its end; the verdicts are CTest's.
TEST(BridleRunCtest, RunsEveryRegisteredTestAsCtestJudgesIt) {
  const std::string& build = built_tree();
  ASSERT_FALSE(build.empty());

  const auto bridle = bridle_run({"--ctest", build, "--test-threads", "2", "--slowest", "0"});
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
      {"passes on its second try", "ok"},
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
      {"script_flaky", "ok"},
  };
  EXPECT_EQ(bridle_verdicts(bridle.standard_output), expected);
  // One line per case and nothing twice: the cases left out at discovery
  // and the disabled tests do not run.
  EXPECT_TRUE(bridle.standard_output.starts_with("\nrunning 23 tests\n")) << bridle.standard_output;
  // Each failure with what its framework said, or what ended its process,
  // after what it printed; the sections come as the cases end.
  EXPECT_EQ(sections(bridle.standard_output),
            (std::map<std::string, std::string>{
                {"Math.Fails",
                 "tree_gtest_cases.cpp:8: Failure\n"
                 "Expected equality of these values:\n"
                 "  1 + 1\n"
                 "    Which is: 2\n"
                 "  3\n"},
                {"Math.Aborts",
                 "note: the case stopped its process: it was killed by signal 6 (SIGABRT)"},
                {"subtracts wrongly",
                 "note: doctest_cases.cpp:11: CHECK\n"
                 "  3 - 1 == 1\n"
                 "  with expansion: 2 == 1"},
                {"a section fails",
                 "note: catch2_cases.cpp:16: CHECK\n"
                 "  2 * 2 == 5\n"
                 "  with expansion: 4 == 5"},
                {"script_fails", "script says 3\nscript errs 3\nnote: it exited with status 3"},
                {"script_crashes", "note: it was killed by signal 6 (SIGABRT)"},
            }));
  const auto list = bridle.standard_output.rfind("\nfailures:\n");
  ASSERT_NE(list, std::string::npos) << bridle.standard_output;
  EXPECT_EQ(bridle.standard_output.substr(list),
            "\nfailures:\n"
            "    Math.Aborts\n"
            "    Math.Fails\n"
            "    a section fails\n"
            "    script_crashes\n"
            "    script_fails\n"
            "    subtracts wrongly\n"
            "\nfailures (time limit exceeded):\n"
            "\nfailures (time limit exceeded):\n"
            "    hangs\n"
            "    script_hangs\n"
            "\ntest result: FAILED. 13 passed; 8 failed; 2 ignored; 0 measured; 0 filtered out; "
            "finished in T\n\n"
            "to run the failed cases again:\n"
            "    bridle run --ctest " +
                build +
                " --exact Math.Aborts Math.Fails 'a section fails' hangs script_crashes "
                "script_fails script_hangs 'subtracts wrongly'\n\n");

  EXPECT_EQ(ctest_verdicts(build), expected);
}

/// The tree's cases as --list lists them, each on a line of its own.
std::string listed(std::initializer_list<std::string_view> names) {
  std::string lines;
  for (const auto name : names) lines += std::string(name) + ": test\n";
  return lines + "\n" + std::to_string(names.size()) + " tests, 0 benchmarks\n";
}

// A CTest tree's tests take every option of a run of programs: filters,
// --list, the shard variables, --fail-fast, retries with flaky cases (a
// discovered case and a whole test), repeats, shuffle and the formats. One
// worker, so that the order is the batches'.
TEST(BridleRunCtest, TakesTheOptionsOfARunOfPrograms) {
  const std::string& build = built_tree();
  ASSERT_FALSE(build.empty());
  struct Row {
    std::vector<std::string> options;
    Variables variables;
    int status;
    std::string out;
  };
  const std::string everything = listed({"Math.Adds",
                                         "Math.Fails",
                                         "Math.Skips",
                                         "Math.Aborts",
                                         "Math.RunsAfterTheAbort",
                                         "Env.ReadsTheTestsVariable",
                                         "adds",
                                         "adds, then carries",
                                         "subtracts wrongly",
                                         "starts in the data directory",
                                         "passes on its second try",
                                         "vectors can be sized",
                                         "a section fails",
                                         "hangs",
                                         "gtest_whole",
                                         "script_passes",
                                         "script_fails",
                                         "script_expected_to_fail",
                                         "script_skips",
                                         "script_crashes",
                                         "script_hangs",
                                         "script_in_data",
                                         "script_flaky"});
  const Variables development = {{"HARNESS_DEV_BUILD", "1"}};
  auto marks = bridle::platform::TempDir::create();
  ASSERT_TRUE(marks);
  const std::string mark = (marks->path() / "mark").string();
  const Row rows[] = {
      {{"--list"}, {}, 0, everything},
      {{"--list"},
       {{"HARNESS_PARTITION", "slice:1/2"}},
       0,
       listed({"Math.Adds", "Math.RunsAfterTheAbort", "Env.ReadsTheTestsVariable",
               "adds, then carries", "starts in the data directory", "vectors can be sized",
               "a section fails", "hangs", "script_passes", "script_fails", "script_crashes",
               "script_hangs"})},
      {{"--list"},
       {{"GTEST_TOTAL_SHARDS", "2"}, {"GTEST_SHARD_INDEX", "1"}},
       0,
       listed({"Math.Fails", "Math.Skips", "Math.Aborts", "adds", "subtracts wrongly",
               "passes on its second try", "gtest_whole", "script_expected_to_fail", "script_skips",
               "script_in_data", "script_flaky"})},
      {{"--exact", "adds"},
       {},
       0,
       "\nrunning 1 test\n"
       "test adds ... ok\n"
       "\ntest result: ok. 1 passed; 0 failed; 0 ignored; 0 measured; 22 filtered out; "
       "finished in T\n\n"},
      {{"adds", "script_pass", "--skip", "carries"},
       {},
       0,
       "\nrunning 2 tests\n"
       "test adds ... ok\n"
       "test script_passes ... ok\n"
       "\ntest result: ok. 2 passed; 0 failed; 0 ignored; 0 measured; 21 filtered out; "
       "finished in T\n\n"},
      // The case after the failure does not run.
      {{"--fail-fast", "-Z", "unstable-options", "adds", "subtracts", "starts"},
       development,
       101,
       "\nrunning 4 tests\n"
       "test adds ... ok\n"
       "test adds, then carries ... ok\n"
       "test subtracts wrongly ... FAILED\n"
       "\nfailures:\n"
       "\n---- subtracts wrongly stdout ----\n"
       "note: doctest_cases.cpp:11: CHECK\n"
       "  3 - 1 == 1\n"
       "  with expansion: 2 == 1\n"
       "\nfailures:\n"
       "    subtracts wrongly\n"
       "\ntest result: FAILED. 2 passed; 1 failed; 0 ignored; 0 measured; 19 filtered out; "
       "finished in T\n\n"
       "to run the failed cases again:\n"
       "    bridle run --ctest BUILD --exact 'subtracts wrongly'\n\n"},
      {{"second try", "flaky"},
       {{"HARNESS_RETRIES", "1"}, {"FLAKY_MARK", mark}},
       0,
       "\nrunning 2 tests\n"
       "test passes on its second try ... failed, runs again (try 1 of 2)\n"
       "test script_flaky ... failed, runs again (try 1 of 2)\n"
       "test passes on its second try ... ok (flaky: passed on try 2 of 2)\n"
       "test script_flaky ... ok (flaky: passed on try 2 of 2)\n"
       "\nflaky:\n"
       "\n---- passes on its second try stdout ----\n"
       "try 1 of 2 failed:\n"
       "note: doctest_cases.cpp:26: FATAL ERROR\n"
       "  the first try fails\n"
       "---- script_flaky stdout ----\n"
       "try 1 of 2 failed:\n"
       "script fails once\n"
       "note: it exited with status 1\n"
       "\nflaky:\n"
       "    passes on its second try\n"
       "    script_flaky\n"
       "\ntest result: ok. 2 passed; 0 failed; 0 ignored; 0 measured; 21 filtered out; 2 flaky; "
       "finished in T\n\n"},
      {{"--exact", "adds", "script_passes"},
       {{"HARNESS_REPEAT", "2"}},
       0,
       "\nrunning 4 tests\n"
       "test adds (run 1 of 2) ... ok\n"
       "test script_passes (run 1 of 2) ... ok\n"
       "test adds (run 2 of 2) ... ok\n"
       "test script_passes (run 2 of 2) ... ok\n"
       "\ntest result: ok. 4 passed; 0 failed; 0 ignored; 0 measured; 21 filtered out; "
       "finished in T\n\n"},
      {{"--shuffle-seed", "7", "-Z", "unstable-options", "script_", "--skip", "hangs"},
       development,
       101,
       "\nrunning 7 tests (shuffle seed: 7)\n"
       "test script_skips ... ignored, it exited with its SKIP_RETURN_CODE 77\n"
       "test script_flaky ... ok\n"
       "test script_expected_to_fail ... ok\n"
       "test script_passes ... ok\n"
       "test script_in_data ... ok\n"
       "test script_crashes ... FAILED\n"
       "test script_fails ... FAILED\n"
       "\nfailures:\n"
       "\n---- script_crashes stdout ----\n"
       "note: it was killed by signal 6 (SIGABRT)\n"
       "---- script_fails stdout ----\n"
       "script says 3\n"
       "script errs 3\n"
       "note: it exited with status 3\n"
       "\nfailures:\n"
       "    script_crashes\n"
       "    script_fails\n"
       "\ntest result: FAILED. 4 passed; 2 failed; 1 ignored; 0 measured; 16 filtered out; "
       "finished in T\n\n"
       "to run the failed cases again:\n"
       "    bridle run --ctest BUILD --exact script_crashes script_fails\n\n"},
      {{"--format", "json", "-Z", "unstable-options", "--exact", "adds", "script_skips",
        "script_fails"},
       development,
       101,
       "{ \"type\": \"suite\", \"event\": \"started\", \"test_count\": 3 }\n"
       "{ \"type\": \"test\", \"event\": \"started\", \"name\": \"adds\" }\n"
       "{ \"type\": \"test\", \"name\": \"adds\", \"event\": \"ok\" }\n"
       "{ \"type\": \"test\", \"event\": \"started\", \"name\": \"script_fails\" }\n"
       "{ \"type\": \"test\", \"name\": \"script_fails\", \"event\": \"failed\", \"stdout\": "
       "\"script says 3\\nscript errs 3\\n\", \"message\": \"it exited with status 3\" }\n"
       "{ \"type\": \"test\", \"event\": \"started\", \"name\": \"script_skips\" }\n"
       "{ \"type\": \"test\", \"name\": \"script_skips\", \"event\": \"ignored\", \"stdout\": "
       "\"script says 77\\nscript errs 77\\n\", \"message\": \"it exited with its "
       "SKIP_RETURN_CODE 77\" }\n"
       "{ \"type\": \"suite\", \"event\": \"failed\", \"passed\": 1, \"failed\": 1, "
       "\"ignored\": 1, \"measured\": 0, \"filtered_out\": 20, \"exec_time\": T }\n"},
      {{"--format", "terse", "Math"},
       {},
       101,
       "\nrunning 5 tests\n"
       ". 1/5\n"
       "Math.Fails --- FAILED\n"
       "i 3/5\n"
       "Math.Aborts --- FAILED\n"
       ".\n"
       "failures:\n"
       "\n---- Math.Fails stdout ----\n"
       "tree_gtest_cases.cpp:8: Failure\n"
       "Expected equality of these values:\n"
       "  1 + 1\n"
       "    Which is: 2\n"
       "  3\n"
       "\n---- Math.Aborts stdout ----\n"
       "note: the case stopped its process: it was killed by signal 6 (SIGABRT)\n"
       "\nfailures:\n"
       "    Math.Aborts\n"
       "    Math.Fails\n"
       "\ntest result: FAILED. 2 passed; 2 failed; 1 ignored; 0 measured; 18 filtered out; "
       "finished in T\n\n"
       "to run the failed cases again:\n"
       "    bridle run --ctest BUILD --exact Math.Aborts Math.Fails\n\n"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE("row " + std::to_string(&row - rows));
    std::vector<std::string> arguments = {"--ctest", build,       "--test-threads",
                                          "1",       "--slowest", "0"};
    arguments.insert(arguments.end(), row.options.begin(), row.options.end());
    const auto bridle = bridle_run(arguments, row.variables);
    EXPECT_EQ(bridle.exit_code, row.status);
    // The command that runs the failed cases again names the tree.
    std::string out = bridle.standard_output;
    for (std::size_t at; (at = out.find(build)) != std::string::npos;)
      out.replace(at, build.size(), "BUILD");
    EXPECT_EQ(out, row.out);
    EXPECT_EQ(bridle.standard_error, "");
  }
}

/// Each `<testcase>` of a JUnit document as `classname name file:line
/// verdict`, sorted, the file less where the tree's sources are.
std::vector<std::string> testcases(const std::string& document) {
  static const std::regex kCase("<testcase ([^>]*?)(/?)>");
  auto attribute = [](const std::string& attributes, const std::string& name) {
    std::smatch found;
    const std::regex pattern(" " + name + "=\"([^\"]*)\"");
    const std::string spaced = " " + attributes;
    return std::regex_search(spaced, found, pattern) ? found[1].str() : std::string{};
  };
  std::vector<std::string> cases;
  for (auto it = std::sregex_iterator(document.begin(), document.end(), kCase);
       it != std::sregex_iterator(); ++it) {
    const std::string attributes = (*it)[1];
    std::string verdict = "passed";
    if ((*it)[2].str().empty()) {
      const auto body_start = static_cast<std::size_t>(it->position() + it->length());
      const auto body =
          document.substr(body_start, document.find("</testcase>", body_start) - body_start);
      if (body.find("<failure") != std::string::npos) verdict = "failed";
      if (body.find("<skipped") != std::string::npos) verdict = "skipped";
    }
    std::string file = attribute(attributes, "file");
    if (file.starts_with(CTEST_TREE_SOURCE "/")) file.erase(0, sizeof(CTEST_TREE_SOURCE));
    cases.push_back(attribute(attributes, "classname") + " " + attribute(attributes, "name") + " " +
                    file + ":" + attribute(attributes, "line") + " " + verdict);
  }
  std::ranges::sort(cases);
  return cases;
}

// XML_OUTPUT_FILE gets one JUnit document for the whole tree: every test,
// a discovered case under its program and suite with where it is defined,
// a test run whole under its program, each with its verdict and how a
// process that ended it ended.
TEST(BridleRunCtest, WritesOneJUnitDocumentForTheTree) {
  const std::string& build = built_tree();
  ASSERT_FALSE(build.empty());
  auto directory = bridle::platform::TempDir::create();
  ASSERT_TRUE(directory);
  const auto document = directory->path() / "tree.xml";
  const auto bridle = bridle_run({"--ctest", build, "--test-threads", "4"},
                                 {{"XML_OUTPUT_FILE", document.string()}});
  EXPECT_EQ(bridle.exit_code, 101);
  std::ifstream file(document, std::ios::binary);
  const std::string written{std::istreambuf_iterator<char>(file), {}};
  EXPECT_EQ(testcases(written), (std::vector<std::string>{
                                    "catch2_cases a section fails catch2_cases.cpp:14 failed",
                                    "catch2_cases hangs catch2_cases.cpp:22 failed",
                                    "catch2_cases vectors can be sized catch2_cases.cpp:5 passed",
                                    "doctest_cases adds doctest_cases.cpp:7 passed",
                                    "doctest_cases adds, then carries doctest_cases.cpp:9 passed",
                                    "doctest_cases passes on its second try doctest_cases.cpp:18 "
                                    "passed",
                                    "doctest_cases starts in the data directory "
                                    "doctest_cases.cpp:14 passed",
                                    "doctest_cases subtracts wrongly doctest_cases.cpp:11 failed",
                                    "gtest_cases gtest_whole : passed",
                                    "gtest_cases.Env ReadsTheTestsVariable "
                                    "tree_gtest_cases.cpp:18 passed",
                                    "gtest_cases.Math Aborts tree_gtest_cases.cpp:13 failed",
                                    "gtest_cases.Math Adds tree_gtest_cases.cpp:6 passed",
                                    "gtest_cases.Math Fails tree_gtest_cases.cpp:8 failed",
                                    "gtest_cases.Math RunsAfterTheAbort tree_gtest_cases.cpp:15 "
                                    "passed",
                                    "gtest_cases.Math Skips tree_gtest_cases.cpp:10 skipped",
                                    "sh script_crashes : failed",
                                    "sh script_expected_to_fail : passed",
                                    "sh script_fails : failed",
                                    "sh script_flaky : passed",
                                    "sh script_hangs : failed",
                                    "sh script_in_data : passed",
                                    "sh script_passes : passed",
                                    "sh script_skips : skipped",
                                }));
  // One document: one declaration, one list of suites.
  EXPECT_TRUE(written.starts_with("<?xml")) << written;
  EXPECT_EQ(written.find("<?xml"), written.rfind("<?xml")) << written;
  EXPECT_EQ(written.find("<testsuites>"), written.rfind("<testsuites>")) << written;
  for (const std::string_view failure :
       {"<failure message=\"it ran past its deadline of 1s (TIMEOUT) and was killed\" "
        "type=\"timeout\"/>",
        "<failure message=\"the case stopped its process: it ran past its deadline of 1s "
        "(TIMEOUT) and was killed\" type=\"timeout\"/>",
        "<failure message=\"it exited with status 3\" type=\"assert\"/>",
        "<skipped message=\"it exited with its SKIP_RETURN_CODE 77\"/>"})
    EXPECT_NE(written.find(failure), std::string::npos) << failure << "\n" << written;

  // HARNESS_CASE_TIMEOUT, where it is the shorter, ends a discovered case and
  // a whole test alike, and their failures name it.
  const auto limited =
      bridle_run({"--ctest", build, "--test-threads", "2", "--exact", "hangs", "script_hangs"},
                 {{"XML_OUTPUT_FILE", document.string()}, {"HARNESS_CASE_TIMEOUT", "0.5"}});
  EXPECT_EQ(limited.exit_code, 101);
  std::ifstream again(document, std::ios::binary);
  const std::string rewritten{std::istreambuf_iterator<char>(again), {}};
  for (const std::string_view failure :
       {"<failure message=\"it ran past its deadline of 0.5s (HARNESS_CASE_TIMEOUT) and was "
        "killed\" type=\"timeout\"/>",
        "<failure message=\"the case stopped its process: it ran past its deadline of 0.5s "
        "(HARNESS_CASE_TIMEOUT) and was killed\" type=\"timeout\"/>"})
    EXPECT_NE(rewritten.find(failure), std::string::npos) << failure << "\n" << rewritten;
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

// A tree's failed cases are kept in its build directory: the next run
// with --rerun-failed runs those alone, whatever else the tree holds.
TEST(BridleRunCtest, RunsTheTreesFailedCasesAgain) {
  const std::string& build = built_tree();
  ASSERT_FALSE(build.empty());
  const std::vector<std::string> common = {"--ctest", build,       "--test-threads",
                                           "1",       "--slowest", "0"};
  auto with = [&](std::vector<std::string> more) {
    more.insert(more.begin(), common.begin(), common.end());
    return more;
  };
  const auto first = bridle_run(with({"Math"}));
  EXPECT_EQ(first.exit_code, 101);
  EXPECT_TRUE(std::filesystem::exists(std::filesystem::path(build) / ".bridle" / "failed-cases"));
  const auto again = bridle_run(with({"--rerun-failed"}));
  EXPECT_EQ(again.exit_code, 101);
  EXPECT_EQ(
      bridle_verdicts(again.standard_output),
      (std::map<std::string, std::string>{{"Math.Aborts", "FAILED"}, {"Math.Fails", "FAILED"}}));
  EXPECT_TRUE(again.standard_output.starts_with("\nrunning 2 tests\n")) << again.standard_output;
}

}  // namespace
