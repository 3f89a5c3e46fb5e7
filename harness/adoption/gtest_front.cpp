// The adoption's front door: InitGoogleTest and RUN_ALL_TESTS as an
// adopted suite's main calls them.
#include "bridle/harness/adoption/gtest_front.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "bridle/harness/adoption/gtest_access.hpp"
#include "bridle/harness/adoption/gtest_case_source.hpp"
#include "bridle/harness/adoption/gtest_cases.hpp"
#include "bridle/harness/adoption/gtest_command_line.hpp"
#include "bridle/harness/adoption/gtest_console_format.hpp"
#include "bridle/harness/adoption/gtest_flag_rules.hpp"
#include "bridle/harness/adoption/gtest_flags.hpp"
#include "bridle/harness/adoption/gtest_help.hpp"
#include "bridle/harness/adoption/gtest_listing_document.hpp"
#include "bridle/harness/adoption/gtest_report.hpp"
#include "bridle/harness/adoption/gtest_run.hpp"
#include "bridle/harness/adoption/gtest_shards.hpp"
#include "bridle/harness/adoption/gtest_shared_run.hpp"
#include "bridle/harness/adoption/gtest_stray.hpp"
#include "bridle/harness/adoption/include/bridle_adoption.h"
#include "bridle/harness/entry/entry_options.hpp"
#include "bridle/harness/settings/variables.hpp"
#include "bridle/platform/process.hpp"
#include "bridle/platform/terminal.hpp"
#include "bridle/platform/worker_process.hpp"

namespace bridle::adoption {
namespace {

constexpr int kFailure = 101;

/// What InitGoogleTest kept for RUN_ALL_TESTS.
struct FrontState {
  bool initialised = false;
  /// The program runs as a GoogleTest death test's child: GoogleTest's own
  /// runner runs it, as the parent that started it expects.
  bool death_test_child = false;
  /// The whole command line, the program first.
  std::vector<std::string> command_line;
  /// The same with its flag files found from where the program started:
  /// what a worker started afresh is given, whose `main` reads it again as
  /// this one did.
  std::vector<std::string> worker_line;
  /// The program and Bridle's options, as the harness's command line
  /// spells them: all the harness reads.
  std::vector<std::string> harness_line;
  /// Why Bridle's options cannot be followed, when they cannot.
  std::optional<std::string> refused;
  /// GoogleTest printed its help: as there, no test runs.
  bool googletest_help = false;
  bool bridle_help = false;
  /// The run reports in GoogleTest's console, with GoogleTest's exit
  /// status, unless Bridle's options ask for one of Bridle's formats.
  bool googletest_console = true;
};

FrontState& front() {
  static FrontState state;
  return state;
}

FlagReaders readers(bool with_mock) {
  return with_mock ? FlagReaders::googletest_and_mock : FlagReaders::googletest;
}

bool is_death_test_child(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    if (std::string_view(argv[i]).starts_with("--gtest_internal_run_death_test=")) return true;
  }
  return false;
}

/// Hands GoogleTest's own InitGoogleTest the whole command line, as the
/// program gave it: GoogleTest keeps it, and a death test starts the
/// program again with it (the program's own arguments too). The program's
/// path is made absolute: a worker runs in a working directory of its own.
void read_flags(std::vector<std::string> line, bool with_mock) {
  if (auto program = platform::current_executable())
    line.front() = platform::path_argument(*program);
  std::vector<char*> pointers;
  for (std::string& argument : line) pointers.push_back(argument.data());
  pointers.push_back(nullptr);
  int count = static_cast<int>(line.size());
  if (with_mock) {
    testing::InitGoogleMock(&count, pointers.data());
  } else {
    testing::InitGoogleTest(&count, pointers.data());
  }
}

/// Leaves in `argv` the arguments `keep` says are the program's, in order.
template <typename Keep>
void keep_in_argv(int* argc, char** argv, Keep keep) {
  int kept = 1;
  for (int i = 1; i < *argc; ++i) {
    if (keep(std::string_view(argv[i]))) argv[kept++] = argv[i];
  }
  if (kept < *argc) argv[kept] = nullptr;
  *argc = kept;
}

/// Whether a file that --gtest_flagfile names made GoogleTest print its
/// help. GoogleTest read them all first, and ended the program where one
/// could not be read. In text mode, as GoogleTest opens it: on Windows a
/// line's carriage return is no part of the flag.
bool flag_files_ask_help(std::span<const std::string> googletest_flags) {
  for (const std::string& file : flag_files(googletest_flags)) {
    std::ifstream stream{std::filesystem::path(file)};
    const std::string contents{std::istreambuf_iterator<char>(stream), {}};
    if (flag_file_asks_help(contents)) return true;
  }
  return false;
}

}  // namespace

void initialise(int* argc, char** argv, bool with_mock) {
  FrontState& state = front();
  state.initialised = true;
  if (argc == nullptr || argv == nullptr || *argc < 1) {
    state.command_line = {"test"};
    state.worker_line = state.command_line;
    state.harness_line = state.command_line;
    read_flags(state.command_line, with_mock);
    return;
  }
  if (is_death_test_child(*argc, argv)) {
    // The parent's whole command line, Bridle's options too: they are not
    // the program's.
    state.death_test_child = true;
    keep_in_argv(argc, argv, [](std::string_view argument) { return !is_bridle_option(argument); });
    if (with_mock) {
      testing::InitGoogleMock(argc, argv);
    } else {
      testing::InitGoogleTest(argc, argv);
    }
    return;
  }
  state.command_line = platform::process_arguments(*argc, argv);
  const SplitCommandLine split = split_command_line(state.command_line, readers(with_mock));
  std::error_code no_folder;  // then the names stay as they are
  state.worker_line = with_flag_files_from(
      state.command_line, std::filesystem::current_path(no_folder), readers(with_mock));
  read_flags(state.command_line, with_mock);
  state.googletest_help = split.googletest_help || flag_files_ask_help(split.googletest_flags);
  if (state.googletest_help) {
    // After GoogleTest's help, which its stdio buffer holds.
    std::fflush(stdout);
    (void)platform::write_all(platform::StdStream::output, bridle_help_addition());
  }
  state.bridle_help = asks_bridle_help(split.bridle_options);
  state.googletest_console = !asks_bridle_format(split.bridle_options);
  auto spelled = harness_spelling(split.bridle_options);
  state.harness_line = {state.command_line.front()};
  if (spelled) {
    state.harness_line.insert(state.harness_line.end(), spelled->begin(), spelled->end());
  } else {
    state.refused = spelled.error();
  }
  keep_in_argv(argc, argv, [mock = readers(with_mock)](std::string_view argument) {
    return owner_of(argument, mock) == ArgumentOwner::program;
  });
}

namespace {

GoogleTestFlags flags_given() {
  GoogleTestFlags flags;
  flags.also_run_disabled_tests = GTEST_FLAG_GET(also_run_disabled_tests);
  flags.repeat = GTEST_FLAG_GET(repeat);
  flags.shuffle = GTEST_FLAG_GET(shuffle);
  flags.random_seed = GTEST_FLAG_GET(random_seed);
  flags.fail_fast = GTEST_FLAG_GET(fail_fast);
  flags.brief = GTEST_FLAG_GET(brief);
  flags.color = GTEST_FLAG_GET(color);
  flags.output = GTEST_FLAG_GET(output);
  flags.break_on_failure = GTEST_FLAG_GET(break_on_failure);
  flags.throw_on_failure = GTEST_FLAG_GET(throw_on_failure);
  flags.catch_exceptions = GTEST_FLAG_GET(catch_exceptions);
  flags.stack_trace_depth = GTEST_FLAG_GET(stack_trace_depth);
  flags.death_test_style = GTEST_FLAG_GET(death_test_style);
  flags.flagfile = GTEST_FLAG_GET(flagfile);
  return flags;
}

/// Which suites may share a process: every one, or the suites a pattern
/// names (none where neither is set).
struct Sharing {
  bool every_suite = false;
  std::string suites;
};

/// What the program was built to let share a process
/// (BRIDLE_GTEST_SHARED_PROCESS, BRIDLE_GTEST_SHARED_SUITES).
Sharing& built_to_share() {
  static Sharing allowed;
  return allowed;
}

/// As the build says unless the environment does; HARNESS_SHARED_PROCESS=0
/// turns every choice off.
std::expected<Sharing, std::string> sharing(const HarnessEnvironment& environment) {
  auto whole = environment.text(Variable::shared_process);
  if (!whole) return std::unexpected(whole.error());
  auto suites = environment.text(Variable::shared_suites);
  if (!suites) return std::unexpected(suites.error());
  Sharing chosen = built_to_share();
  if (*whole) {
    auto on = environment.flag(Variable::shared_process);
    if (!on) return std::unexpected(on.error());
    if (!*on) return Sharing{};
    chosen.every_suite = true;
  }
  if (*suites) chosen.suites = **suites;
  return chosen;
}

/// Whether the program's main started threads before RUN_ALL_TESTS(), so
/// that no worker can be a fork of this process.
bool& main_started_threads() {
  static bool started = false;
  return started;
}

/// A worker started afresh would run the program's main again: as under
/// GoogleTest, it runs once, and the cases run in this process beside the
/// threads it started, unless HARNESS_ISOLATE asks for workers all the same.
std::expected<void, std::string> keep_main_once(AdoptedSource& source,
                                                const HarnessEnvironment& environment) {
  if (!main_started_threads()) return {};
  auto isolate = environment.text(Variable::isolate);
  if (!isolate) return std::unexpected(isolate.error());
  if (*isolate) return {};
  source.keep_cases_in_this_process();
  (void)platform::write_all(
      platform::StdStream::error,
      "note: main() started threads before RUN_ALL_TESTS(), so the cases run in this process, "
      "unsupervised (HARNESS_ISOLATE=1: in worker processes, each running main() again)\n");
  return {};
}

/// Completes the settings with GoogleTest's flags, and settles where the
/// source's cases run and which suites may share a process (the source
/// tells the engine, which plans the workers and threads from it).
std::expected<void, std::string> complete_settings(Settings& settings,
                                                   const HarnessEnvironment& environment,
                                                   AdoptedSource& source) {
  if (auto applied = apply_googletest_flags(flags_given(), settings); !applied) return applied;
  if (auto dealt = deal_shards_as_googletest(settings, environment); !dealt) return dealt;
  if (auto kept = keep_main_once(source, environment); !kept) return kept;
  // GoogleTest's console tells each test's time.
  if (front().googletest_console) settings.time_cases = true;
  auto shared = sharing(environment);
  if (!shared) return std::unexpected(shared.error());
  if (shared->every_suite) {
    share_process();
  } else if (!shared->suites.empty()) {
    share_suites(shared->suites);
  }
  if (settings.shuffle_seed) set_random_seed(static_cast<int>(*settings.shuffle_seed));
  return {};
}

int report_error(const std::string& message) {
  (void)platform::write_all(platform::StdStream::error, "error: " + message + "\n");
  return kFailure;
}

std::string program_name(const std::string& program) {
  const std::size_t slash = program.find_last_of("/\\");
  std::string name = slash == std::string::npos ? program : program.substr(slash + 1);
  if (name.ends_with(".exe")) name.resize(name.size() - 4);
  return name;
}

}  // namespace

bool allow_shared_process() {
  built_to_share().every_suite = true;
  return true;
}

bool allow_shared_suites(const char* pattern) {
  built_to_share().suites = pattern != nullptr ? pattern : "";
  return true;
}

namespace {

/// RUN_ALL_TESTS(); with `keep_books`, GoogleTest's books then say what the
/// run found, for a main that asks them.
int run_all_tests(bool keep_books) {
  FrontState& state = front();
  if (!state.initialised) {
    return report_error(
        "this program did not call testing::InitGoogleTest() before RUN_ALL_TESTS()");
  }
  if (state.death_test_child) {
    // The parent started this process as a threadsafe death test: so must
    // the child see it, to run the statement itself.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    return testing::UnitTest::GetInstance()->Run();
  }
  if (state.refused) return report_error(*state.refused);
  // GoogleTest printed its help as InitGoogleTest read the command line,
  // and then runs nothing, lists nothing.
  if (state.googletest_help) return 0;
  if (state.bridle_help) {
    auto written = platform::write_all(platform::StdStream::output,
                                       bridle_options_help() + "\n" + flag_rules_help());
    return written ? 0 : kFailure;
  }
  keep_failures_before_run();
  catch_stray_failures(nullptr);
  use_exception_flag();
  print_part_results_in_case_output();
  // The table lives as long as the program: a worker's cases outlive this
  // call's frame only in the sense that the process ends inside it. Never
  // destroyed: the process ends soon after the run, and freeing a table of
  // thousands of tests would only delay that.
  static const AdoptedTable& table = *new AdoptedTable(&run_adopted_case);
  static AdoptedSource& source = *new AdoptedSource(table);
  use_adopted_table(table);
  const HarnessEnvironment environment = HarnessEnvironment::read();
  if (auto failed = write_googletest_shard_status_file(environment)) return *failed;
  if (GTEST_FLAG_GET(list_tests)) {
    auto written = platform::write_all(platform::StdStream::output, googletest_listing(table));
    if (auto listed = write_googletest_listing_document(environment); !listed) {
      return report_error(listed.error());
    }
    return written ? 0 : kFailure;
  }
  // Asked before Bridle starts a thread of its own.
  main_started_threads() = platform::WorkerProcess::threads_prevent_forks();
  RunOptions options;
  options.worker_arguments = state.worker_line;
  options.complete_settings = [](Settings& settings, const HarnessEnvironment& environment) {
    return complete_settings(settings, environment, source);
  };
  options.before_worker_ends = finish_adopted_worker;
  options.filtered_out_before = table.filtered_out();
  if (keep_books) options.on_reported = tell_googletest;
  if (state.googletest_console) options.console_format = googletest_console(table);
  auto report_file = report_file_for(GTEST_FLAG_GET(output), program_name(state.command_line[0]));
  if (!report_file) return report_error(report_file.error());
  options.report_file = *report_file;
  // The file is GoogleTest's own document, as CI servers read it.
  if (options.report_file) {
    if (auto used = write_googletest_document(*options.report_file, table); !used) {
      return report_error(used.error());
    }
  }
  int status = harness_main(state.harness_line, source, options);
  // In one process the suites and environments end here; what fails there
  // fails the run. A supervisor ran none of them.
  if (!finish_adopted_cases()) status = kFailure;
  if (say_failures_before_run()) status = kFailure;
  // As GoogleTest's own runner ends a run that failed.
  if (state.googletest_console && status != 0) status = 1;
  if (keep_books) {
    settle_googletest_books();
    fail_books_where_run_failed(status != 0,
                                "the run failed outside every test, as standard error says");
  } else {
    leave_tests_to_process_end();
  }
  return status;
}

}  // namespace

int run_all_tests() { return run_all_tests(true); }

int run_all_tests_then_end() { return run_all_tests(false); }

}  // namespace bridle::adoption
