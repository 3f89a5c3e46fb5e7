#include "bridle/harness/settings/command_line.hpp"

#include <array>

#include "bridle/harness/settings/options.hpp"
#include "bridle/harness/settings/runner_settings.hpp"
#include "bridle/harness/text/number.hpp"
#include "bridle/platform/thread.hpp"

namespace bridle {
namespace {

// The help lists the options in this order.
const std::array kOptions = {
    OptionSpec{"", "include-ignored", "", false, "Run ignored and not ignored tests"},
    OptionSpec{"", "ignored", "", false, "Run only ignored tests"},
    OptionSpec{
        "", "force-run-in-process", "", false,
        "Forces tests to run in-process when the program is built to stop at once on a failure"},
    OptionSpec{"", "exclude-should-panic", "", false, "Excludes tests marked as should_panic"},
    OptionSpec{"", "test", "", false, "Run tests and not benchmarks"},
    OptionSpec{"", "bench", "", false, "Run benchmarks instead of tests"},
    OptionSpec{"", "list", "", false, "List all tests and benchmarks"},
    OptionSpec{"", "fail-fast", "", false, "Don't start new tests after the first failure"},
    OptionSpec{"h", "help", "", false, "Display this message"},
    OptionSpec{"", "logfile", "PATH", false, "Write logs to the specified file (deprecated)"},
    OptionSpec{"", "no-capture", "", false,
               "don't capture stdout/stderr of each task, allow printing directly"},
    OptionSpec{"", "test-threads", "n_threads", false,
               "Number of threads used for running tests in parallel"},
    OptionSpec{"", "skip", "FILTER", true,
               "Skip tests whose names contain FILTER (this flag can be used multiple times)"},
    OptionSpec{"q", "quiet", "", false,
               "Display one character per test instead of one line. Alias to --format=terse"},
    OptionSpec{"", "exact", "", false, "Exactly match filters rather than by substring"},
    OptionSpec{"", "color", "auto|always|never", false,
               "Configure coloring of output:\n"
               "auto   = colorize if stdout is a tty and tests are run on serially (default);\n"
               "always = always colorize output;\n"
               "never  = never colorize output;"},
    OptionSpec{"", "format", "pretty|terse|json|junit", false,
               "Configure formatting of output:\n"
               "pretty = Print verbose output;\n"
               "terse  = Display one character per test;\n"
               "json   = Output a json document;\n"
               "junit  = Output a JUnit document"},
    OptionSpec{"", "show-output", "", false, "Show captured stdout of successful tests"},
    OptionSpec{"Z", "", "unstable-options", false,
               "Enable development-only flags:\n"
               "unstable-options = Allow use of experimental features"},
    OptionSpec{
        "", "report-time", "", false,
        "Show execution time of each test.\n\n"
        "Threshold values for colorized output can be configured via\n"
        "`HARNESS_TIME_UNIT`, `HARNESS_TIME_INTEGRATION` and\n"
        "`HARNESS_TIME_DOC` environment variables.\n\n"
        "Expected format of environment variable is `VARIABLE=WARN_TIME,CRITICAL_TIME`.\n"
        "Durations must be specified in milliseconds, e.g. `500,2000` means that the warn time\n"
        "is 0.5 seconds, and the critical time is 2 seconds.\n\n"
        "Not available for --format=terse"},
    OptionSpec{"", "ensure-time", "", false,
               "Treat excess of the test execution time limit as error.\n\n"
               "Threshold values for this option can be configured via\n"
               "`HARNESS_TIME_UNIT`, `HARNESS_TIME_INTEGRATION` and\n"
               "`HARNESS_TIME_DOC` environment variables.\n\n"
               "Expected format of environment variable is `VARIABLE=WARN_TIME,CRITICAL_TIME`.\n\n"
               "`CRITICAL_TIME` here means the limit that should not be exceeded by test."},
    OptionSpec{"", "shuffle", "", false, "Run tests in random order"},
    OptionSpec{"", "shuffle-seed", "SEED", false,
               "Run tests in random order; seed the random number generator with SEED"},
    OptionSpec{"", "nocapture", "", false, ""},
};

// Every option but the hidden alias --nocapture, which stands last.
constexpr std::span<const OptionSpec> kListedOptions(kOptions.data(), kOptions.size() - 1);

constexpr std::string_view kHelpBody =
    "\n"
    "\n"
    "The FILTER string is tested against the name of all tests, and only those\n"
    "tests whose names contain the filter are run. Multiple filter strings may\n"
    "be passed, which will run all tests matching any of the filters.\n"
    "\n"
    "By default, all tests are run in parallel. This can be altered with the\n"
    "--test-threads flag when running tests (set it to 1).\n"
    "\n"
    "By default, the tests are run in alphabetical order. Use --shuffle to run\n"
    "the tests in random order. Pass the generated \"shuffle seed\" to\n"
    "--shuffle-seed to run the tests in the same order again. Note that\n"
    "--shuffle and --shuffle-seed do not affect whether the tests are run in\n"
    "parallel.\n"
    "\n"
    "All tests have their standard output and standard error captured by default.\n"
    "This can be overridden with the --no-capture flag or by setting HARNESS_NOCAPTURE to a value "
    "other than \"0\".\n"
    "Logging is not captured by default.\n"
    "\n"
    "Test Attributes:\n"
    "\n"
    "    case         - Marks a function as a test to be run. The function\n"
    "                   takes no arguments.\n"
    "    benchmark    - Marks a function as a benchmark to be run. The function\n"
    "                   takes one argument, its measuring handle.\n"
    "    should_panic - The test passes only if its function aborts. A text may\n"
    "                   be given that the failure message must contain.\n"
    "    ignore       - Normal runs skip the test. It runs with\n"
    "                   --ignored or --include-ignored.\n";

// The first argument is the kind of thing refused: gated("format", "json") starts with `The "json"
// format is only accepted`.
std::string gated(std::string_view what, std::string_view name) {
  return "The \"" + std::string(name) + "\" " + std::string(what) +
         " is only accepted on a development build with -Z unstable-options";
}

/// The checks that need the unstable options, in the order they are tested.
std::optional<std::string> check_unstable_flags(const ReadResult& read, bool unstable) {
  if (unstable) return std::nullopt;
  // The order of this list, not of the command line, picks the flag that is named: `--ensure-time
  // --fail-fast` reports fail-fast. The shuffle options and the json and junit formats are gated
  // later, where they are read.
  for (std::string_view flag : {"force-run-in-process", "exclude-should-panic", "fail-fast",
                                "report-time", "ensure-time"}) {
    if (read.given(flag)) return gated("flag", flag);
  }
  return std::nullopt;
}

/// A variable's bad value as the abort the harness reports for it.
HarnessAbort bad_value_abort(Variable variable, std::string_view value) {
  // The abort's source location is taken where the object is built, so each abort made through
  // this helper points here and not at its caller.
  return HarnessAbort{bad_variable_value(variable, value) + "."};
}

struct Parser {
  const ReadResult& read;
  const HarnessEnvironment& environment;
  Settings settings;
  /// A bad environment value met on the way; parsing stops at it.
  std::optional<HarnessAbort> abort;

  std::optional<std::string> read_unstable_part(bool unstable) {
    if (auto error = check_unstable_flags(read, unstable)) return error;
    settings.force_run_in_process = read.given("force-run-in-process");
    settings.exclude_should_panic = read.given("exclude-should-panic");
    settings.fail_fast = read.given("fail-fast");
    bool report_time = read.given("report-time");
    bool ensure_time = read.given("ensure-time");
    if (report_time || ensure_time) {
      auto thresholds = read_time_thresholds(ensure_time, environment);
      if (!thresholds) {
        abort = HarnessAbort{thresholds.error()};
        return std::nullopt;
      }
      settings.time_thresholds = *thresholds;
    }

    if (read.given("shuffle") && !unstable) return gated("flag", "shuffle");
    if (read.given("shuffle")) {
      settings.shuffle = true;
    } else if (unstable) {
      settings.shuffle = environment.present_flag(Variable::shuffle);
    }
    if (auto seed = read.value("shuffle-seed")) {
      if (!unstable) return gated("option", "shuffle-seed");
      auto number = parse_number(*seed);
      if (!number) {
        return "argument for --shuffle-seed must be a number (error: " +
               std::string(number_error_text(number.error())) + ")";
      }
      settings.shuffle_seed = *number;
    } else if (unstable) {
      if (auto value = environment.present_text(Variable::shuffle_seed)) {
        auto seed = parse_number(*value);
        if (!seed) {
          abort = bad_value_abort(Variable::shuffle_seed, *value);
          return std::nullopt;
        }
        settings.shuffle_seed = *seed;
      }
    }
    return std::nullopt;
  }

  std::optional<std::string> read_remaining(bool unstable) {
    bool quiet = read.given("quiet");
    settings.exact = read.given("exact");
    settings.list = read.given("list");
    settings.skip = read.values("skip");
    settings.bench = read.given("bench");
    settings.run_cases = !settings.bench || read.given("test");
    if (auto path = read.value("logfile")) settings.logfile = *path;

    if (read.given("include-ignored") && read.given("ignored")) {
      return "the options --include-ignored and --ignored are mutually exclusive";
    }
    settings.run_ignored = read.given("include-ignored") ? RunIgnored::include
                           : read.given("ignored")       ? RunIgnored::only
                                                         : RunIgnored::no;
    settings.filters = read.free_arguments();

    if (read.given("no-capture") || read.given("nocapture")) {
      settings.no_capture = true;
    } else {
      settings.no_capture = environment.present_flag(Variable::no_capture);
    }

    if (auto threads = read.value("test-threads")) {
      auto number = parse_number(*threads);
      if (number && *number == 0) return std::string("argument for --test-threads must not be 0");
      if (!number) {
        return "argument for --test-threads must be a number > 0 (error: " +
               std::string(number_error_text(number.error())) + ")";
      }
      settings.test_threads = *number;
    }

    if (auto error = read_color()) return error;
    if (auto error = read_format(quiet, unstable)) return error;
    settings.show_output = read.given("show-output");
    return std::nullopt;
  }

  std::optional<std::string> read_color() {
    auto color = read.value("color");
    if (!color) return std::nullopt;
    if (*color == "auto") {
      settings.color = ColorChoice::automatic;
    } else if (*color == "always") {
      settings.color = ColorChoice::always;
    } else if (*color == "never") {
      settings.color = ColorChoice::never;
    } else {
      return "argument for --color must be auto, always, or never (was " + *color + ")";
    }
    return std::nullopt;
  }

  // An explicit --format wins over --quiet: `-q --format pretty` gives pretty, and `-q` alone
  // gives terse.
  std::optional<std::string> read_format(bool quiet, bool unstable) {
    auto format = read.value("format");
    if (!format) {
      settings.format = quiet ? FormatKind::terse : FormatKind::pretty;
    } else if (*format == "pretty") {
      settings.format = FormatKind::pretty;
    } else if (*format == "terse") {
      settings.format = FormatKind::terse;
    } else if (*format == "json" || *format == "junit") {
      // The gate comes after the name is recognized: json without -Z is told about the development
      // build, while xml gets the list of formats.
      if (!unstable) return gated("format", *format);
      settings.format = *format == "json" ? FormatKind::json : FormatKind::junit;
    } else {
      return "argument for --format must be pretty, terse, json or junit (was " + *format + ")";
    }
    return std::nullopt;
  }
};

}  // namespace

std::string help_message(std::string_view program) {
  std::string brief = "Usage: " + std::string(program) + " [OPTIONS] [FILTERS...]";
  return help_text(brief, kListedOptions) + std::string(kHelpBody);
}

ParseOutcome parse_command_line(std::span<const std::string> arguments) {
  return parse_command_line(arguments, HarnessEnvironment::read());
}

ParseOutcome parse_command_line(std::span<const std::string> arguments,
                                const HarnessEnvironment& environment) {
  std::span<const std::string> rest = arguments.empty() ? arguments : arguments.subspan(1);
  auto read = read_arguments(kOptions, rest);
  if (!read) return CommandLineError{read.error()};

  if (read->given("help")) {
    return HelpRequested{help_message(arguments.empty() ? "..." : arguments.front())};
  }

  bool unstable = false;
  if (auto z = read->value("Z")) {
    if (!environment.present_text(Variable::dev_build)) {
      return CommandLineError{
          "the option `Z` is only accepted on a development build (set HARNESS_DEV_BUILD)"};
    }
    if (*z != "unstable-options") return CommandLineError{"Unrecognized option to `Z`"};
    unstable = true;
  }

  Parser parser{*read, environment, {}, std::nullopt};
  if (auto error = parser.read_unstable_part(unstable)) return CommandLineError{*error};
  if (parser.abort) return std::move(*parser.abort);
  if (auto error = parser.read_remaining(unstable)) return CommandLineError{*error};
  if (auto error = read_runner_settings(environment, parser.settings); !error) {
    return CommandLineError{error.error()};
  }
  return std::move(parser.settings);
}

std::expected<std::optional<std::size_t>, WorkerCountError> asked_test_threads(
    const Settings& settings, const HarnessEnvironment& environment, bool empty_variable_unset) {
  if (settings.test_threads) return static_cast<std::size_t>(*settings.test_threads);
  auto value = environment.present_text(Variable::test_threads);
  if (!value || (empty_variable_unset && value->empty())) return std::nullopt;
  auto count = parse_number(*value);
  if (!count || *count == 0) {
    return std::unexpected(bad_value_abort(Variable::test_threads, *value));
  }
  return static_cast<std::size_t>(*count);
}

std::expected<std::size_t, WorkerCountError> resolve_worker_count(
    const Settings& settings, const HarnessEnvironment& environment) {
  auto asked = asked_test_threads(settings, environment);
  if (!asked) return std::unexpected(std::move(asked.error()));
  return asked->value_or(platform::available_parallelism().value_or(1));
}

std::expected<std::size_t, WorkerCountError> resolve_worker_count(const Settings& settings) {
  return resolve_worker_count(settings, HarnessEnvironment::read());
}

}  // namespace bridle
