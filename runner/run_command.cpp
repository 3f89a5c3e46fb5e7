#include "runner/run_command.hpp"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <iterator>
#include <set>
#include <vector>

#include "bridle/harness/entry/entry_options.hpp"
#include "bridle/harness/formats/junit_format.hpp"
#include "bridle/harness/settings/command_line.hpp"
#include "bridle/harness/settings/runner_environment.hpp"
#include "bridle/platform/environment.hpp"
#include "bridle/platform/process.hpp"
#include "bridle/platform/temp_dir.hpp"
#include "bridle/platform/terminal.hpp"
#include "runner/batch_executor.hpp"
#include "runner/ctest_command.hpp"
#include "runner/foreign_cases.hpp"
#include "runner/program_arguments.hpp"
#include "runner/program_preparation.hpp"
#include "runner/view_options.hpp"
#include "runner/viewed_run.hpp"

namespace bridle::runner {

namespace {

constexpr int kFailedStatus = 101;
/// How the harness's messages and help name the command.
constexpr std::string_view kCommandName = "bridle run";

int error(const std::string& message) {
  std::fflush(stdout);
  std::fprintf(stderr, "error: %s\n", message.c_str());
  return kFailedStatus;
}

bool names_file(std::string_view argument) {
  std::error_code failure;
  return std::filesystem::is_regular_file(program_file(argument), failure);
}

/// A case in the run's JUnit document, as its framework names it: a
/// GoogleTest case by its test name under its suite, others by their
/// name under their test suite or else their program; with several
/// programs, the class starts with the program's name.
JunitNames junit_names_of(const ForeignCases& cases, const CaseDescriptor& descriptor) {
  const auto ref = cases.locate(descriptor);
  if (!ref) return junit_names(descriptor);
  const ListedCase& listed = cases.listed(*ref);
  const ForeignProgram& program = cases.programs()[ref->program];
  JunitNames names{program.shown_name, listed.name, listed.file, listed.line};
  if (!listed.suite.empty()) {
    names.class_name = listed.suite;
    if (listed.name.starts_with(listed.suite + "."))
      names.test_name = listed.name.substr(listed.suite.size() + 1);
    if (cases.programs().size() > 1) names.class_name = program.shown_name + "." + listed.suite;
  }
  return names;
}

/// The last run's failed cases: a CTest tree's are kept in its build
/// directory, programs' under the user's cache directory.
FailedCases last_failed_of(const ForeignCases& cases, const std::optional<CtestRequest>& tree) {
  if (!tree) return FailedCases::of_programs(cases);
  std::error_code failure;
  const auto directory = std::filesystem::absolute(tree->build_directory, failure);
  RecordPlace place;
  place.build_directory = failure ? std::filesystem::path(tree->build_directory) : directory;
  return FailedCases(place);
}

/// What the command that runs the failed cases again names before them.
std::vector<std::string> rerun_words(std::vector<std::string> programs,
                                     const std::optional<CtestRequest>& tree) {
  if (!tree) return programs;
  programs.insert(programs.end(), {"--ctest", tree->build_directory});
  if (tree->ctest) programs.insert(programs.end(), {"--ctest-command", *tree->ctest});
  return programs;
}

}  // namespace

int run_command(std::span<const std::string> arguments) {
  auto ctest = take_ctest_options(arguments);
  if (!ctest) return error(ctest.error());
  // The view's options are this command's; the rest are the harness's.
  auto view = take_view_options(ctest->rest);
  if (!view) return error(view.error());
  std::vector<std::string> line{std::string{kCommandName}};
  line.insert(line.end(), view->rest.begin(), view->rest.end());
  // A first reading tells the programs among the free arguments; help and
  // a bad line are the harness's to answer, as for any Bridle program.
  auto outcome = parse_command_line(line);
  if (auto* help = std::get_if<HelpRequested>(&outcome)) {
    // The harness's help, but for its first line: this command takes programs.
    const auto first_line_end = help->text.find('\n');
    const std::string rest =
        first_line_end == std::string::npos ? std::string{} : help->text.substr(first_line_end);
    auto written =
        platform::write_all(platform::StdStream::output,
                            with_view_options_help("Usage: " + std::string{kCommandName} +
                                                   " [OPTIONS] PROGRAM... [FILTERS...]" + rest));
    return written ? 0 : kFailedStatus;
  }
  if (!std::holds_alternative<Settings>(outcome)) return harness_main(line, CaseTable{});
  auto split = split_free_arguments(std::get<Settings>(outcome).filters, names_file,
                                    !ctest->request.has_value());
  if (!split) return error(split.error());

  const HarnessEnvironment environment = HarnessEnvironment::read();
  auto junit_path = environment.text(Variable::xml_output_file);
  if (!junit_path) return error(junit_path.error());
  const bool junit_file = junit_path->has_value() && !(*junit_path)->empty();
  // Only the JUnit and JSON reports show where a case is defined; some
  // frameworks list more cheaply without it.
  const FormatKind format = std::get<Settings>(outcome).format;
  const bool shows_positions =
      junit_file || format == FormatKind::junit || format == FormatKind::json;

  auto directory = platform::TempDir::create();
  if (!directory) return error("cannot make a temporary directory: " + directory.error().message());
  auto programs = prepare_programs(split->programs, directory->path(), shows_positions);
  if (!programs) return error(programs.error());
  if (ctest->request) {
    auto tree = ctest_programs(*ctest->request, directory->path());
    if (!tree) return error(tree.error());
    std::ranges::move(*tree, std::back_inserter(*programs));
  }
  const ForeignCases cases(std::move(*programs));
  ViewedRun viewed(view->options, last_failed_of(cases, ctest->request),
                   rerun_words(split->programs, ctest->request));
  if (viewed.nothing_to_run()) return viewed.tell_nothing_to_run();
  const CaseTable table = viewed.table(cases.table());

  // What the run takes from the settings once the harness has read them.
  BatchRunChoices choices;
  choices.runs_first = viewed.runs_first();
  bool show_output = false;
  const std::set<std::string, std::less<>> program_arguments(split->programs.begin(),
                                                             split->programs.end());
  RunOptions options;
  options.complete_settings = [&](Settings& settings,
                                  const HarnessEnvironment&) -> std::expected<void, std::string> {
    std::erase_if(settings.filters,
                  [&](const std::string& free) { return program_arguments.contains(free); });
    choices.limits.case_timeout = settings.case_timeout;
    choices.timed = settings.time_thresholds.has_value() || junit_file;
    choices.in_handed_order = settings.shuffle || settings.shuffle_seed.has_value();
    show_output = settings.show_output;
    viewed.read_settings(settings);
    choices.timed = choices.timed || viewed.wants_times();
    return {};
  };
  viewed.attach(options, [&] { return make_batch_executor(cases, choices); });
  if (junit_file) {
    // One document for the whole run, each case as its framework names it.
    options.report_file = ReportFileRequest{
        .format = FormatKind::junit,
        .path = path_from_text(**junit_path),
        .named_by = "XML_OUTPUT_FILE",
        .document =
            FileDocument{.name = "JUnit report",
                         .make_format = [&](ReportOutput& file) -> std::unique_ptr<ReportFormat> {
                           return std::make_unique<JunitFormat>(
                               file, show_output, true, [&](const CaseDescriptor& descriptor) {
                                 return junit_names_of(cases, descriptor);
                               });
                         }}};
  }
  // The cases to run are the view's choice of the programs' cases.
  return viewed.finish(harness_main(line, TableSource(table), options));
}

}  // namespace bridle::runner
