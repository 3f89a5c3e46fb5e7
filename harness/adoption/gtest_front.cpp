// The adoption's front door: InitGoogleTest and RUN_ALL_TESTS as an
// adopted suite's main calls them.
#include "bridle/harness/adoption/gtest_front.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "bridle/harness/adoption/gtest_access.hpp"
#include "bridle/harness/adoption/gtest_cases.hpp"
#include "bridle/harness/adoption/gtest_flags.hpp"
#include "bridle/harness/adoption/gtest_run.hpp"
#include "bridle/harness/adoption/gtest_shared_run.hpp"
#include "bridle/harness/adoption/gtest_stray.hpp"
#include "bridle/harness/adoption/include/bridle_adoption.h"
#include "bridle/harness/entry/entry_options.hpp"
#include "bridle/harness/settings/variables.hpp"
#include "bridle/platform/process.hpp"
#include "bridle/platform/terminal.hpp"
#include "bridle/platform/thread.hpp"

namespace bridle::adoption {
namespace {

constexpr int kFailure = 101;

/// What InitGoogleTest kept for RUN_ALL_TESTS.
struct FrontState {
  bool initialised = false;
  /// The program runs as a GoogleTest death test's child: GoogleTest's own
  /// runner runs it, as the parent that started it expects.
  bool death_test_child = false;
  /// The whole command line, the program first; GoogleTest's flags in it
  /// are read again by each worker, as here.
  std::vector<std::string> arguments;
};

FrontState& front() {
  static FrontState state;
  return state;
}

std::string_view without_dashes(std::string_view argument) {
  if (argument.starts_with("--")) return argument.substr(2);
  if (argument.starts_with("-")) return argument.substr(1);
  return {};
}

/// GoogleTest's and gMock's flags: `--gtest_…`, `--gmock_…` (or with one dash).
bool is_googletest_flag(std::string_view argument) {
  std::string_view name = without_dashes(argument);
  return name.starts_with("gtest_") || name.starts_with("gmock_");
}

bool is_help_flag(std::string_view argument) {
  std::string_view name = without_dashes(argument);
  return name == "gtest_help" || name.starts_with("gtest_help=");
}

bool is_death_test_child(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    if (without_dashes(argv[i]).starts_with("gtest_internal_run_death_test")) return true;
  }
  return false;
}

/// Hands GoogleTest's parser its flags (never its help, which Bridle's
/// --help gives) and the program's absolute path, which a death test
/// starts again from the working directory GoogleTest saw first.
void read_flags(const std::vector<std::string>& arguments, bool with_mock) {
  std::vector<std::string> flags;
  auto program = platform::current_executable();
  flags.push_back(program ? platform::path_argument(*program) : arguments.front());
  for (std::size_t i = 1; i < arguments.size(); ++i) {
    if (is_googletest_flag(arguments[i]) && !is_help_flag(arguments[i])) {
      flags.push_back(arguments[i]);
    }
  }
  std::vector<char*> pointers;
  for (std::string& flag : flags) pointers.push_back(flag.data());
  pointers.push_back(nullptr);
  int count = static_cast<int>(flags.size());
  if (with_mock) {
    testing::InitGoogleMock(&count, pointers.data());
  } else {
    testing::InitGoogleTest(&count, pointers.data());
  }
}

/// Leaves in `argv` what GoogleTest would leave: everything but its flags.
void remove_googletest_flags(int* argc, char** argv) {
  int kept = 1;
  for (int i = 1; i < *argc; ++i) {
    if (!is_googletest_flag(argv[i])) argv[kept++] = argv[i];
  }
  if (kept < *argc) argv[kept] = nullptr;
  *argc = kept;
}

}  // namespace

void initialise(int* argc, char** argv, bool with_mock) {
  FrontState& state = front();
  state.initialised = true;
  if (argc == nullptr || argv == nullptr || *argc < 1) {
    state.arguments = {"test"};
    read_flags(state.arguments, with_mock);
    return;
  }
  if (is_death_test_child(*argc, argv)) {
    state.death_test_child = true;
    if (with_mock) {
      testing::InitGoogleMock(argc, argv);
    } else {
      testing::InitGoogleTest(argc, argv);
    }
    return;
  }
  state.arguments = platform::process_arguments(*argc, argv);
  for (std::string& argument : state.arguments) {
    if (is_help_flag(argument)) argument = "--help";
  }
  read_flags(state.arguments, with_mock);
  remove_googletest_flags(argc, argv);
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

/// Whether neither --test-threads nor HARNESS_TEST_THREADS gives the number
/// of threads.
bool threads_unset(const Settings& settings, const HarnessEnvironment& environment) {
  if (settings.test_threads) return false;
  auto threads = environment.text(Variable::test_threads);
  return threads && !*threads;
}

/// Completes the settings with GoogleTest's flags. A suite written for a
/// serial runner runs in a worker process per core, each running one case
/// at a time, unless the user says its suites may share a process: then
/// one worker runs them on threads, as Bridle's own cases run. Where only
/// some suites may, each worker runs theirs on threads side by side (as
/// many as there are processors) and every other case alone.
std::expected<void, std::string> complete_settings(Settings& settings,
                                                   const HarnessEnvironment& environment) {
  if (auto applied = apply_googletest_flags(flags_given(), settings); !applied) return applied;
  auto shared = sharing(environment);
  if (!shared) return std::unexpected(shared.error());
  if (shared->every_suite) {
    share_process();
    if (!settings.worker_processes) settings.worker_processes = 1;
  } else {
    const std::uint64_t processors = platform::available_parallelism().value_or(1);
    if (!settings.worker_processes) settings.worker_processes = processors;
    if (!shared->suites.empty()) share_suites(shared->suites);
    if (threads_unset(settings, environment)) {
      settings.test_threads =
          *settings.worker_processes * (some_suites_share_process() ? processors : 1);
    }
    // As GoogleTest runs them: one after another, on one thread.
    settings.cases_on_the_worker_thread = true;
    if (some_suites_share_process()) {
      settings.may_run_beside_others = [](const CaseDescriptor& descriptor) {
        return suite_shares_process(descriptor.class_name);
      };
    }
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
  keep_failures_before_run();
  catch_stray_failures(nullptr);
  use_exception_flag();
  print_part_results_in_case_output();
  // The table lives as long as the program: a worker's cases outlive this
  // call's frame only in the sense that the process ends inside it. Never
  // destroyed: the process ends soon after the run, and freeing a table of
  // thousands of tests would only delay that.
  static const AdoptedTable& table = *new AdoptedTable(&run_adopted_case);
  use_adopted_table(table);
  if (GTEST_FLAG_GET(list_tests)) {
    auto written = platform::write_all(platform::StdStream::output, googletest_listing(table));
    return written ? 0 : kFailure;
  }
  RunOptions options;
  options.own_argument = is_googletest_flag;
  options.complete_settings = complete_settings;
  options.before_worker_ends = finish_adopted_worker;
  options.filtered_out_before = table.filtered_out();
  if (keep_books) options.on_reported = tell_googletest;
  auto report_file = report_file_for(GTEST_FLAG_GET(output), program_name(state.arguments[0]));
  if (!report_file) return report_error(report_file.error());
  options.report_file = *report_file;
  int status = harness_main(state.arguments, CaseTable(table.cases()), options);
  // In one process the suites and environments end here; what fails there
  // fails the run. A supervisor ran none of them.
  if (!finish_adopted_cases()) status = kFailure;
  if (say_failures_before_run()) status = kFailure;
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
