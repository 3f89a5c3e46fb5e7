#include "runner/ctest_command.hpp"

#include "runner/ctest_plan.hpp"
#include "runner/ctest_source.hpp"

namespace bridle::runner {

namespace {

std::string stem_of(const std::string& path) { return std::filesystem::path(path).stem().string(); }

ForeignProgram program_of_cases(ProgramOfCases&& of) {
  ForeignProgram program{.path = of.command.front(),
                         .shown_name = stem_of(of.command.front()),
                         .driver = of.driver,
                         .cases = std::move(of.cases)};
  program.arguments.assign(of.command.begin() + 1, of.command.end());
  program.environment = std::move(of.environment);
  program.working_directory = of.working_directory.value_or("");
  program.shown_names = std::move(of.ctest_names);
  program.deadlines = std::move(of.deadlines);
  return program;
}

ForeignProgram program_run_whole(WholeTest&& whole) {
  ListedCase test;
  test.name = whole.ctest_name;
  ForeignProgram program{.path = whole.command.front(),
                         .shown_name = stem_of(whole.command.front()),
                         .driver = nullptr,
                         .cases = {test}};
  program.shown_names = {whole.ctest_name};
  program.deadlines = {whole.deadline};
  program.whole = std::move(whole);
  return program;
}

}  // namespace

std::expected<CtestOptions, std::string> take_ctest_options(
    std::span<const std::string> arguments) {
  CtestOptions options;
  std::optional<std::string> build_directory;
  std::optional<std::string> ctest;
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    const std::string& argument = arguments[i];
    if (argument != "--ctest" && argument != "--ctest-command") {
      options.rest.push_back(argument);
      continue;
    }
    if (i + 1 == arguments.size()) {
      return std::unexpected(
          argument + (argument == "--ctest" ? " takes a build directory" : " takes a program"));
    }
    (argument == "--ctest" ? build_directory : ctest) = arguments[++i];
  }
  if (ctest && !build_directory)
    return std::unexpected("--ctest-command names the ctest of a --ctest BUILD_DIR");
  if (build_directory) options.request = CtestRequest{*build_directory, ctest};
  return options;
}

std::expected<std::vector<ForeignProgram>, std::string> ctest_programs(
    const CtestRequest& request, const std::filesystem::path& scratch) {
  auto plan = plan_build_tree(request.build_directory, request.ctest, scratch);
  if (!plan) return std::unexpected(plan.error());
  std::vector<ForeignProgram> programs;
  for (auto& of : plan->programs) programs.push_back(program_of_cases(std::move(of)));
  for (auto& whole : plan->whole) programs.push_back(program_run_whole(std::move(whole)));
  return programs;
}

}  // namespace bridle::runner
