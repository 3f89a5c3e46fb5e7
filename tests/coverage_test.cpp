// What a coverage run counts when cases run in worker processes: gcov's
// executed lines of the cases' source are those counted with every case in
// the program's own process and, for an adopted suite, those GoogleTest's
// own build counts; LLVM's profiles count every call of a function. Each
// run writes its files under a directory of its own (GCOV_PREFIX,
// LLVM_PROFILE_FILE), where they are read.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "tests/program_run.hpp"

namespace {

using end_to_end::Environment;
using end_to_end::ProgramRun;
using end_to_end::run_program_as_is;

/// A program built with --coverage, with the source whose lines are
/// counted and the notes file gcc wrote for that source.
struct CoverageBuild {
  std::string program;
  std::filesystem::path source;
  std::filesystem::path notes;
};

/// The lines of one run of a program, by number: how often each ran.
using LineCounts = std::map<unsigned, long long>;

std::filesystem::path fresh_directory() {
  std::random_device random;
  auto path = std::filesystem::temp_directory_path() /
              ("coverage-" + std::to_string(random()) + std::to_string(random()));
  std::filesystem::create_directories(path);
  return path;
}

/// Runs the program, from `directory` when one is given.
ProgramRun run_from(const std::optional<std::filesystem::path>& directory,
                    const std::string& program, std::vector<std::string> arguments,
                    Environment environment) {
  if (!directory) return run_program_as_is(program, std::move(arguments), std::move(environment));
  arguments.insert(arguments.begin(),
                   {"-c", "cd \"$0\" && exec \"$@\"", directory->string(), program});
  return run_program_as_is("/bin/sh", std::move(arguments), std::move(environment));
}

/// Where a run's coverage files are named from: by an absolute path, or
/// relative to the directory the program is started from.
enum class Named { absolutely, relatively };

/// Runs the program and reads gcov's count of every line of the source.
LineCounts counted_lines(const CoverageBuild& build, std::vector<std::string> arguments,
                         Environment environment, Named named = Named::absolutely) {
  const auto directory = fresh_directory();
  const auto prefix = directory / "counters";
  std::optional<std::filesystem::path> started_from;
  if (named == Named::relatively) {
    environment.emplace_back("GCOV_PREFIX", "counters");
    started_from = directory;
  } else {
    environment.emplace_back("GCOV_PREFIX", prefix.string());
  }
  auto run = run_from(started_from, build.program, std::move(arguments), std::move(environment));
  // The counters lie under the prefix at the object's own path; gcov finds
  // the notes beside them.
  const auto counters_directory = prefix / build.notes.parent_path().relative_path();
  std::filesystem::create_directories(counters_directory);
  const auto notes = counters_directory / build.notes.filename();
  std::filesystem::copy_file(build.notes, notes);
  auto gcov = run_program_as_is(GCOV_PATH, {"--json-format", "--stdout", notes.string()}, {});
  std::filesystem::remove_all(directory);
  EXPECT_EQ(gcov.exit_code, 0) << gcov.err;
  LineCounts counts;
  if (gcov.exit_code != 0) return counts;
  const auto report = nlohmann::json::parse(gcov.out);
  for (const auto& file : report["files"]) {
    if (std::filesystem::path(file["file"].get<std::string>()).filename() !=
        build.source.filename()) {
      continue;
    }
    for (const auto& line : file["lines"]) {
      counts[line["line_number"].get<unsigned>()] += line["count"].get<long long>();
    }
  }
  EXPECT_FALSE(counts.empty()) << "gcov counted no line of " << build.source << ":\n"
                               << gcov.out << gcov.err << run.out << run.err;
  return counts;
}

std::set<unsigned> executed(const LineCounts& counts) {
  std::set<unsigned> lines;
  for (const auto& [line, count] : counts) {
    if (count > 0) lines.insert(line);
  }
  return lines;
}

/// The numbers of the source's lines that end in `mark`.
std::set<unsigned> lines_marked(const std::filesystem::path& source, const std::string& mark) {
  std::ifstream file(source);
  std::set<unsigned> lines;
  unsigned number = 0;
  for (std::string line; std::getline(file, line);) {
    ++number;
    if (line.ends_with(mark)) lines.insert(number);
  }
  EXPECT_FALSE(lines.empty()) << "no line of " << source << " ends in " << mark;
  return lines;
}

std::set<unsigned> missing_from(const std::set<unsigned>& wanted, const std::set<unsigned>& got) {
  std::set<unsigned> missing;
  for (unsigned line : wanted) {
    if (!got.contains(line)) missing.insert(line);
  }
  return missing;
}

std::string listed(const std::set<unsigned>& lines) {
  std::string text;
  for (unsigned line : lines) text += " " + std::to_string(line);
  return text.empty() ? " none" : text;
}

/// "17:739 18:812": each executed line with its count.
std::string listed(const LineCounts& counts) {
  std::string text;
  for (const auto& [line, count] : counts) {
    if (count > 0) text += " " + std::to_string(line) + ":" + std::to_string(count);
  }
  return text.empty() ? " none" : text;
}

const Environment kTwoWorkers = {{"HARNESS_WORKER_PROCESSES", "2"}};
const Environment kOneProcess = {{"HARNESS_ISOLATE", "0"}};

constexpr bool kCounted = COVERAGE_COUNTED;
constexpr const char* kNotCounted =
    "built without gcov's coverage: not by GCC, or beside the thread sanitizer";

struct OwnCasesRow {
  std::string selects;
  /// The marks ("// counted: steps") of the lines the cases must run.
  std::vector<std::string> runs;
};

// Cases of our own, selected by name: what their workers run is counted as
// in one process, line by line and as often, by workers that end as they
// should, by one a case ends with exit, and in a child a case forks that
// comes back out of the case.
TEST(Coverage, WorkersCountTheLinesOneProcessCounts) {
  if (!kCounted) GTEST_SKIP() << kNotCounted;
  const CoverageBuild build{COVERAGE_SUITE_PATH, COVERAGE_SUITE_SOURCE, COVERAGE_SUITE_NOTES};
  const std::vector<OwnCasesRow> rows = {
      {"counted_", {"steps", "passing", "failing", "another"}},
      {"ends_the_process_by_exit", {"steps", "exit"}},
      {"forks_a_child_that_returns", {"fork"}},
  };
  const auto never = lines_marked(build.source, "// never reached");
  for (const auto& row : rows) {
    SCOPED_TRACE(row.selects);
    const auto counts_in_workers = counted_lines(build, {row.selects}, kTwoWorkers);
    const auto counts_in_one_process = counted_lines(build, {row.selects}, kOneProcess);
    EXPECT_EQ(listed(counts_in_workers), listed(counts_in_one_process));
    // Workers work in directories of their own; a relative prefix is the
    // program's.
    EXPECT_EQ(listed(counted_lines(build, {row.selects}, kTwoWorkers, Named::relatively)),
              listed(counts_in_one_process));
    const auto in_workers = executed(counts_in_workers);
    const auto in_one_process = executed(counts_in_one_process);
    for (const auto& mark : row.runs) {
      const auto marked = lines_marked(build.source, "// counted: " + mark);
      EXPECT_EQ(listed(missing_from(marked, in_workers)), " none") << "in workers: " << mark;
      EXPECT_EQ(listed(missing_from(marked, in_one_process)), " none")
          << "in one process: " << mark;
    }
    EXPECT_EQ(listed(missing_from(never, in_workers)), listed(never));
  }
}

#ifdef ADOPTED_COVERAGE_SUITE_PATH
// An adopted suite counts the lines GoogleTest's build of it counts, in
// workers and in one process (as often in both); a death test's child keeps
// its counters where GoogleTest's does, which is when the statement ends it
// by exit. How often differs from GoogleTest's: its death tests fork, and a
// child that exits writes again what its parent had counted before.
TEST(Coverage, AnAdoptedSuiteCountsTheLinesGoogleTestCounts) {
  if (!kCounted) GTEST_SKIP() << kNotCounted;
  const CoverageBuild native{NATIVE_COVERAGE_SUITE_PATH, ADOPTED_COVERAGE_SOURCE,
                             NATIVE_COVERAGE_NOTES};
  const CoverageBuild adopted{ADOPTED_COVERAGE_SUITE_PATH, ADOPTED_COVERAGE_SOURCE,
                              ADOPTED_COVERAGE_NOTES};
  const auto by_googletest = executed(counted_lines(native, {}, {}));
  const auto counted = lines_marked(native.source, "// counted");
  const auto lost = lines_marked(native.source, "// lost");
  EXPECT_EQ(listed(missing_from(counted, by_googletest)), " none");
  EXPECT_EQ(listed(missing_from(lost, by_googletest)), listed(lost));
  const auto counts_in_workers = counted_lines(adopted, {}, kTwoWorkers);
  const auto counts_in_one_process = counted_lines(adopted, {}, kOneProcess);
  EXPECT_EQ(listed(counts_in_workers), listed(counts_in_one_process));
  EXPECT_EQ(listed(executed(counts_in_workers)), listed(by_googletest));
  EXPECT_EQ(listed(executed(counts_in_one_process)), listed(by_googletest));
}
#endif

#ifdef LLVM_COVERAGE_SUITE_PATH
/// How often the profiles a run wrote say the instrumented function ran:
/// all its processes' files merged, as llvm-profdata reads them.
long long profiled_calls(const Environment& mode, std::vector<std::string> arguments,
                         const std::string& profile_file, Named named) {
  const auto directory = fresh_directory();
  Environment environment = mode;
  if (!profile_file.empty()) {
    environment.emplace_back("LLVM_PROFILE_FILE", named == Named::relatively
                                                      ? profile_file
                                                      : (directory / profile_file).string());
  }
  auto run = run_from(named == Named::relatively ? std::optional(directory) : std::nullopt,
                      LLVM_COVERAGE_SUITE_PATH, std::move(arguments), std::move(environment));
  std::vector<std::string> merge = {"merge", "-o", (directory / "merged.profdata").string()};
  for (const auto& entry : std::filesystem::directory_iterator(directory)) {
    if (entry.path().extension() == ".profraw") merge.push_back(entry.path().string());
  }
  long long calls = -1;
  if (merge.size() > 3) {
    auto merged = run_program_as_is(LLVM_PROFDATA_PATH, merge, {});
    EXPECT_EQ(merged.exit_code, 0) << merged.err;
    auto shown = run_program_as_is(
        LLVM_PROFDATA_PATH,
        {"show", "--function=llvm_counted", (directory / "merged.profdata").string()}, {});
    const std::string label = "Function count: ";
    if (auto at = shown.out.find(label); at != std::string::npos) {
      calls = std::stoll(shown.out.substr(at + label.size()));
    }
  }
  std::filesystem::remove_all(directory);
  EXPECT_NE(calls, -1) << "no profile was written:\n" << run.out << run.err;
  return calls;
}

// LLVM's profile runtime, through a function built by clang and called by
// cases: its profiles count every call, whichever process made it, with
// the file named by an absolute path, by one relative to where the program
// was started (workers work in directories of their own), or by default.
TEST(Coverage, LlvmProfilesCountEveryCallInWorkers) {
  struct Row {
    std::string selects;
    long long calls;
  };
  const std::vector<Row> rows = {
      {"calls_once", 2}, {"calls_from_a_child_that_returns", 5}, {"ends_the_process_by_exit", 1}};
  struct Mode {
    std::string name;
    Environment environment;
    std::string profile_file;
    Named named;
  };
  const std::vector<Mode> modes = {
      {"two workers", kTwoWorkers, "cases-%p.profraw", Named::absolutely},
      {"two workers, named relatively", kTwoWorkers, "cases-%p.profraw", Named::relatively},
      {"two workers, merged", kTwoWorkers, "cases-%m.profraw", Named::relatively},
      {"two workers, default name", kTwoWorkers, "", Named::relatively},
      {"one process", kOneProcess, "cases-%p.profraw", Named::absolutely},
  };
  for (const auto& row : rows) {
    for (const auto& mode : modes) {
      SCOPED_TRACE(row.selects + ", " + mode.name);
      EXPECT_EQ(profiled_calls(mode.environment, {row.selects}, mode.profile_file, mode.named),
                row.calls);
    }
  }
}
#endif

}  // namespace
