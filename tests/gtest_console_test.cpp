// An adopted program's console is GoogleTest's: GoogleTest's samples print
// what their native build prints, times aside, and with several workers
// the same blocks, each whole, in any order between them; a case that ends
// its process is a failed block of its own, and the run goes on.
#include <gtest/gtest.h>

#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "tests/program_run.hpp"

namespace {

using end_to_end::Environment;
using end_to_end::ProgramRun;
using end_to_end::run_program_as_is;

/// The output with its times made constant ("(N ms)", "(N ms total)") and
/// without the line GoogleTest's own main prints first.
std::string comparable(std::string out) {
  static const std::regex banner("^Running main\\(\\) from [^\n]*\n");
  out = std::regex_replace(out, banner, "", std::regex_constants::format_first_only);
  static const std::regex time("\\([0-9]+ ms");
  return std::regex_replace(out, time, "(N ms");
}

std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream stream(text);
  for (std::string line; std::getline(stream, line);) lines.push_back(line);
  return lines;
}

bool ends_block(const std::string& line, const std::string& name) {
  for (const char* tag : {"[       OK ] ", "[  FAILED  ] ", "[  SKIPPED ] "}) {
    const std::string start = tag + name;
    if (line.starts_with(start) &&
        (line.size() == start.size() || line[start.size()] == ' ' || line[start.size()] == ','))
      return true;
  }
  return false;
}

/// GoogleTest's console taken apart: what comes before the first suite and
/// from the environments' tear-down on, as they are; the cases' blocks and
/// the suites' lines between, each as a set, and in the order they came.
struct Console {
  std::string head;
  std::string tail;
  std::multiset<std::string> blocks;
  std::multiset<std::string> suite_lines;
  /// In order: the suite a line or block belongs to, and whether it is its
  /// first line ('<'), a case's block ('='), or its total ('>').
  std::vector<std::pair<std::string, char>> order;
};

std::string suite_of_test(const std::string& name) { return name.substr(0, name.find('.')); }

/// "[----------] 3 tests from Suite (…)": the suite's name and whether the
/// line is its total.
std::pair<std::string, char> suite_line(const std::string& line) {
  const std::size_t from = line.find(" from ");
  std::string rest = line.substr(from + 6);
  const bool total = rest.ends_with(" ms total)");
  return {rest.substr(0, rest.find_first_of(" ,")), total ? '>' : '<'};
}

Console parse(const std::string& out) {
  Console console;
  const std::vector<std::string> lines = lines_of(out);
  std::size_t at = 0;
  const auto take_line = [&](std::string& into) { into += lines[at++] + "\n"; };
  while (at < lines.size() && !lines[at].starts_with("[----------] Global test environment set-up"))
    take_line(console.head);
  if (at < lines.size()) take_line(console.head);
  while (at < lines.size() && !lines[at].starts_with("[----------] Global test environment tear")) {
    const std::string& line = lines[at];
    if (line.starts_with("[ RUN      ] ")) {
      const std::string name = line.substr(13);
      std::string block;
      while (at < lines.size() && !ends_block(lines[at], name)) take_line(block);
      if (at < lines.size()) take_line(block);
      console.blocks.insert(block);
      console.order.emplace_back(suite_of_test(name), '=');
      continue;
    }
    if (line.starts_with("[----------] ")) console.order.push_back(suite_line(line));
    console.suite_lines.insert(line);
    ++at;
  }
  while (at < lines.size()) take_line(console.tail);
  return console;
}

/// Each suite's first line stands before its blocks and its total (where
/// times are printed) after them, with no other line of it between.
void expect_suites_around_their_blocks(const Console& console) {
  std::set<std::string> opened, closed;
  for (const auto& [suite, kind] : console.order) {
    EXPECT_FALSE(closed.contains(suite)) << suite << " after its total";
    if (kind == '<') {
      EXPECT_TRUE(opened.insert(suite).second) << suite << " opened twice";
    } else if (kind == '=') {
      EXPECT_TRUE(opened.contains(suite)) << suite << ": a block before its line";
    } else {
      closed.insert(suite);
    }
  }
  if (!closed.empty()) {
    EXPECT_EQ(opened, closed);
  }
}

struct SamplesRow {
  std::string name;
  const char* native;
  const char* adopted;
  std::vector<std::string> arguments;
  int status;
};

const SamplesRow kSamples[] = {
    {"the samples", NATIVE_SAMPLES_PATH, ADOPTED_SAMPLES_PATH, {}, 0},
    {"a wrong IsPrime", NATIVE_FAULTY_SAMPLES_PATH, ADOPTED_FAULTY_SAMPLES_PATH, {}, 1},
    {"untimed",
     NATIVE_FAULTY_SAMPLES_PATH,
     ADOPTED_FAULTY_SAMPLES_PATH,
     {"--gtest_print_time=0"},
     1},
    {"filtered",
     NATIVE_FAULTY_SAMPLES_PATH,
     ADOPTED_FAULTY_SAMPLES_PATH,
     {"--gtest_filter=IsPrime*:*Prime*/1.*:-*Negative"},
     1},
    {"filtered to nothing", NATIVE_SAMPLES_PATH, ADOPTED_SAMPLES_PATH, {"--gtest_filter=No.*"}, 0},
    {"repeated",
     NATIVE_FAULTY_SAMPLES_PATH,
     ADOPTED_FAULTY_SAMPLES_PATH,
     {"--gtest_filter=IsPrimeTest.*", "--gtest_repeat=2"},
     1},
    {"brief", NATIVE_FAULTY_SAMPLES_PATH, ADOPTED_FAULTY_SAMPLES_PATH, {"--gtest_brief=1"}, 1},
    {"fail fast",
     NATIVE_FAULTY_SAMPLES_PATH,
     ADOPTED_FAULTY_SAMPLES_PATH,
     {"--gtest_fail_fast"},
     1},
};

// With one worker the cases run and are told in GoogleTest's order: the
// whole console is the native one's.
TEST(AdoptedConsole, OneWorkerPrintsWhatTheNativeBuildPrints) {
  for (const SamplesRow& row : kSamples) {
    SCOPED_TRACE(row.name);
    const ProgramRun native = run_program_as_is(row.native, row.arguments);
    const ProgramRun adopted =
        run_program_as_is(row.adopted, row.arguments, {{"HARNESS_WORKER_PROCESSES", "1"}});
    EXPECT_EQ(native.exit_code, row.status);
    EXPECT_EQ(adopted.exit_code, row.status) << adopted.err;
    EXPECT_EQ(comparable(adopted.out), comparable(native.out));
  }
}

// In colour, GoogleTest's own escape sequences, byte for byte.
TEST(AdoptedConsole, ColoursAreGoogleTests) {
  const std::vector<std::string> arguments = {"--gtest_color=yes", "--gtest_filter=IsPrime*"};
  const ProgramRun native = run_program_as_is(NATIVE_FAULTY_SAMPLES_PATH, arguments);
  const ProgramRun adopted = run_program_as_is(ADOPTED_FAULTY_SAMPLES_PATH, arguments,
                                               {{"HARNESS_WORKER_PROCESSES", "1"}});
  ASSERT_NE(native.out.find("\033[0;31m[  FAILED  ] \033[m"), std::string::npos) << native.out;
  EXPECT_EQ(comparable(adopted.out), comparable(native.out));
  const ProgramRun plain =
      run_program_as_is(ADOPTED_FAULTY_SAMPLES_PATH, {"--gtest_color=no"}, {{"TERM", "xterm"}});
  EXPECT_EQ(plain.out.find('\033'), std::string::npos) << plain.out;
}

// With several workers each case's block is whole, the suites' lines stand
// around their blocks, and the opening and closing lines are the native
// run's.
TEST(AdoptedConsole, SeveralWorkersPrintTheSameBlocksEachWhole) {
  for (const SamplesRow& row : kSamples) {
    // Brief has no blocks to take apart; where several workers run, a
    // repeated run's rounds and what a fail-fast run reaches are theirs.
    if (row.name == "brief" || row.name == "repeated" || row.name == "fail fast") continue;
    SCOPED_TRACE(row.name);
    const ProgramRun native = run_program_as_is(row.native, row.arguments);
    const ProgramRun adopted =
        run_program_as_is(row.adopted, row.arguments, {{"HARNESS_WORKER_PROCESSES", "4"}});
    EXPECT_EQ(adopted.exit_code, row.status) << adopted.err;
    const Console expected = parse(comparable(native.out));
    const Console found = parse(comparable(adopted.out));
    EXPECT_EQ(found.head, expected.head);
    EXPECT_EQ(found.tail, expected.tail);
    EXPECT_EQ(found.blocks, expected.blocks);
    EXPECT_EQ(found.suite_lines, expected.suite_lines);
    expect_suites_around_their_blocks(found);
  }
}

// In brief, only failed tests' blocks show, each whole.
TEST(AdoptedConsole, SeveralWorkersInBriefPrintTheFailedBlocksWhole) {
  const std::vector<std::string> arguments = {"--gtest_brief=1"};
  const ProgramRun native = run_program_as_is(NATIVE_FAULTY_SAMPLES_PATH, arguments);
  const ProgramRun adopted = run_program_as_is(ADOPTED_FAULTY_SAMPLES_PATH, arguments,
                                               {{"HARNESS_WORKER_PROCESSES", "4"}});
  EXPECT_EQ(adopted.exit_code, 1);
  // Blocks end with their FAILED line; the summary follows them.
  const auto blocks_and_summary = [](const std::string& out) {
    std::multiset<std::string> blocks;
    std::string pending, summary;
    for (const std::string& line : lines_of(out)) {
      if (!summary.empty() || line.starts_with("[==========] ")) {
        summary += line + "\n";
        continue;
      }
      pending += line + "\n";
      if (line.starts_with("[  FAILED  ] ")) blocks.insert(std::exchange(pending, {}));
    }
    EXPECT_EQ(pending, "");
    return std::make_pair(blocks, summary);
  };
  const auto expected = blocks_and_summary(comparable(native.out));
  const auto found = blocks_and_summary(comparable(adopted.out));
  EXPECT_EQ(found.first.size(), 3u);
  EXPECT_EQ(found, expected);
}

// A case that crashes or exits is its block's failure, after what it
// printed, at the test's place; the run goes on, and fails as GoogleTest's.
TEST(AdoptedConsole, ACaseThatEndsItsProcessIsAFailedBlock) {
  for (const char* workers : {"1", "3"}) {
    SCOPED_TRACE(workers);
    const ProgramRun run =
        run_program_as_is(ADOPTED_CONSOLE_PATH, {}, {{"HARNESS_WORKER_PROCESSES", workers}});
    EXPECT_EQ(run.exit_code, 1) << run.err;
    const Console console = parse(comparable(run.out));
    const std::string file = "tests/gtest_adoption/console/console_test.cc";
    std::set<std::string> blocks(console.blocks.begin(), console.blocks.end());
    EXPECT_EQ(blocks.size(), 8u);
    for (const char* suite : {"NapsA", "NapsB", "NapsC"}) {
      const std::string name = std::string(suite) + ".Nap";
      EXPECT_TRUE(blocks.contains("[ RUN      ] " + name +
                                  "\nbefore the nap\nafter the nap\n[       OK ] " + name +
                                  " (N ms)\n"))
          << run.out;
    }
    expect_suites_around_their_blocks(console);
    EXPECT_TRUE(
        blocks.contains("[ RUN      ] Prints.ThenPasses\npassing says so\n[       OK ] "
                        "Prints.ThenPasses (N ms)\n"));
    EXPECT_TRUE(blocks.contains("[ RUN      ] Prints.ThenFailsTwice\nbefore the first\n" + file +
                                ":17: Failure\nExpected equality of these values:\n  1\n  2\n"
                                "between them\n" +
                                file +
                                ":19: Failure\nFailed\nthe second\n"
                                "[  FAILED  ] Prints.ThenFailsTwice (N ms)\n"));
    EXPECT_TRUE(blocks.contains("[ RUN      ] Prints.ThenExits\nbefore the exit\n" + file +
                                ":28: Failure\nthe case ended the process with exit status 3\n"
                                "[  FAILED  ] Prints.ThenExits (N ms)\n"));
    EXPECT_TRUE(blocks.contains(
        "[ RUN      ] Later.RunsAfterTheOthers\n[       OK ] Later.RunsAfterTheOthers (N ms)\n"));
    // A signal's name, or under a sanitizer the exit its report makes,
    // whose end takes what the case printed along.
#ifdef UNDER_SANITIZER
    const std::string crash_start = "[ RUN      ] Prints.ThenCrashes\n";
#else
    const std::string crash_start =
        "[ RUN      ] Prints.ThenCrashes\nbefore the crash\n" + file + ":22: Failure\n";
#endif
    bool crashed = false;
    for (const std::string& block : blocks) {
      crashed = crashed || (block.starts_with(crash_start) &&
                            block.ends_with("\n[  FAILED  ] Prints.ThenCrashes (N ms)\n"));
    }
    EXPECT_TRUE(crashed) << run.out;
    EXPECT_EQ(console.tail,
              "[----------] Global test environment tear-down\n"
              "[==========] 8 tests from 5 test suites ran. (N ms total)\n"
              "[  PASSED  ] 5 tests.\n"
              "[  FAILED  ] 3 tests, listed below:\n"
              "[  FAILED  ] Prints.ThenFailsTwice\n"
              "[  FAILED  ] Prints.ThenCrashes\n"
              "[  FAILED  ] Prints.ThenExits\n"
              "\n 3 FAILED TESTS\n");
  }
}

// A failed try of a test that runs again is a block of its own, and only
// its last try counts in the summary.
TEST(AdoptedConsole, EachTryIsABlockAndTheLastCounts) {
  const ProgramRun run =
      run_program_as_is(ADOPTED_FAULTY_SAMPLES_PATH, {"--gtest_filter=IsPrimeTest.Trivial"},
                        {{"HARNESS_RETRIES", "2"}, {"HARNESS_WORKER_PROCESSES", "1"}});
  EXPECT_EQ(run.exit_code, 1);
  const std::string block =
      "[ RUN      ] IsPrimeTest.Trivial\n"
      "tests/gtest_adoption/samples/sample1_unittest.cc:124: Failure\n"
      "Value of: IsPrime(1)\n  Actual: true\nExpected: false\n"
      "[  FAILED  ] IsPrimeTest.Trivial (N ms)\n";
  EXPECT_EQ(comparable(run.out),
            "Note: Google Test filter = IsPrimeTest.Trivial\n"
            "[==========] Running 1 test from 1 test suite.\n"
            "[----------] Global test environment set-up.\n"
            "[----------] 1 test from IsPrimeTest\n" +
                block + block + block +
                "[----------] 1 test from IsPrimeTest (N ms total)\n\n"
                "[----------] Global test environment tear-down\n"
                "[==========] 1 test from 1 test suite ran. (N ms total)\n"
                "[  PASSED  ] 0 tests.\n"
                "[  FAILED  ] 1 test, listed below:\n"
                "[  FAILED  ] IsPrimeTest.Trivial\n"
                "\n 1 FAILED TEST\n");
}

// Bridle's own console is one option away, with Bridle's exit status.
TEST(AdoptedConsole, BridlesFormatIsOneOptionAway) {
  const ProgramRun pretty =
      end_to_end::run_program(ADOPTED_FAULTY_SAMPLES_PATH, {"--bridle_format=pretty"});
  EXPECT_EQ(pretty.exit_code, 101);
  EXPECT_TRUE(pretty.out.starts_with("\nrunning 48 tests\n")) << pretty.out;
  EXPECT_NE(pretty.out.find("\ntest IsPrimeTest.Trivial ... FAILED\n"), std::string::npos);
  EXPECT_EQ(pretty.out.find("[ RUN      ]"), std::string::npos);
  const ProgramRun terse = end_to_end::run_program(ADOPTED_FAULTY_SAMPLES_PATH, {"--bridle_quiet"});
  EXPECT_EQ(terse.exit_code, 101);
  EXPECT_TRUE(terse.out.starts_with("\nrunning 48 tests\n")) << terse.out;
}

}  // namespace
