#include "runner/ctest_source.hpp"

#include <atomic>
#include <cstdio>

#include "bridle/platform/environment.hpp"
#include "bridle/platform/process.hpp"
#include "runner/program_preparation.hpp"
#include "runner/whole_file.hpp"

namespace bridle::runner {

namespace {

constexpr std::chrono::seconds kAskingLimit{60};

/// The value of the cache's entry, `NAME:TYPE=value`.
std::optional<std::string> cache_entry(std::string_view cache, std::string_view name) {
  while (!cache.empty()) {
    const std::size_t end = cache.find('\n');
    std::string_view line = cache.substr(0, end);
    cache = end == std::string_view::npos ? std::string_view{} : cache.substr(end + 1);
    if (line.ends_with('\r')) line.remove_suffix(1);
    if (!line.starts_with(name) || line.substr(name.size()).find(':') != 0) continue;
    const std::size_t equals = line.find('=');
    if (equals != std::string_view::npos) return std::string(line.substr(equals + 1));
  }
  return std::nullopt;
}

const FrameworkDriver* framework_of(const std::string& program) {
  return recognise_program(program).value_or(nullptr);
}

std::optional<std::vector<ListedCase>> listing_of(const drivers::ProgramRun& run,
                                                  const FrameworkDriver& driver,
                                                  const std::filesystem::path& scratch) {
  static std::atomic<unsigned> next = 0;
  auto cases = list_program({.program = run.command.front(),
                             .arguments = {run.command.begin() + 1, run.command.end()},
                             .environment = variables_of(run.environment),
                             .working_directory = run.working_directory.value_or("")},
                            driver, scratch / ("ctest-listing" + std::to_string(next++) + ".xml"));
  if (!cases) return std::nullopt;
  return std::move(*cases);
}

std::expected<std::filesystem::path, std::string> find_ctest(
    const std::filesystem::path& build_directory, const std::optional<std::string>& option) {
  const std::string cache = read_whole(build_directory / "CMakeCache.txt");
  const std::string path = platform::environment_variable("PATH").value_or("");
  const auto variable = platform::environment_variable("HARNESS_CTEST_COMMAND");
  const auto candidates = ctest_candidates({.option = option,
                                            .variable = variable,
                                            .cmake_cache = cache,
                                            .path = path,
                                            .separator = platform::path_list_separator(),
                                            .suffix = platform::executable_suffix()});
  // A program named is taken as named: if it cannot run, the error says so.
  if (option || (variable && !variable->empty())) return candidates.front();
  for (const auto& candidate : candidates) {
    std::error_code ignored;
    if (std::filesystem::is_regular_file(candidate, ignored)) return candidate;
  }
  return std::unexpected(std::string(
      "ctest is neither beside the tree's cmake nor on PATH: name it with --ctest-command"));
}

}  // namespace

std::vector<std::filesystem::path> ctest_candidates(const CtestWhereabouts& where) {
  if (where.option) return {*where.option};
  if (where.variable && !where.variable->empty()) return {*where.variable};
  const std::string file = "ctest" + std::string(where.suffix);
  std::vector<std::filesystem::path> candidates;
  if (const auto cmake = cache_entry(where.cmake_cache, "CMAKE_COMMAND"))
    candidates.push_back(std::filesystem::path(*cmake).parent_path() / file);
  std::string_view path = where.path;
  while (!path.empty()) {
    const std::size_t end = path.find(where.separator);
    const std::string_view directory = path.substr(0, end);
    path = end == std::string_view::npos ? std::string_view{} : path.substr(end + 1);
    // An empty entry is the current directory, which no tree means.
    if (!directory.empty()) candidates.push_back(std::filesystem::path(directory) / file);
  }
  return candidates;
}

std::expected<CtestPlan, std::string> plan_build_tree(const std::filesystem::path& build_directory,
                                                      const std::optional<std::string>& ctest,
                                                      const std::filesystem::path& scratch) {
  std::error_code ignored;
  if (!std::filesystem::is_regular_file(build_directory / "CTestTestfile.cmake", ignored)) {
    return std::unexpected(build_directory.string() +
                           " is not a build tree of CTest's: it has no CTestTestfile.cmake");
  }
  const auto program = find_ctest(build_directory, ctest);
  if (!program) return std::unexpected(program.error());
  const auto shown = build_directory.string();
  const auto answer = platform::run_process({.program = *program,
                                             .arguments = {"--show-only=json-v1"},
                                             .environment = {},
                                             .time_limit = kAskingLimit,
                                             .working_directory = build_directory});
  if (!answer) {
    return std::unexpected(program->string() + " cannot be run: " + answer.error().message());
  }
  if (answer->exit_code != 0) {
    return std::unexpected("ctest cannot list the tests of " + shown + ": " +
                           answer->standard_error);
  }
  auto tests = drivers::read_ctest_listing(answer->standard_output);
  if (!tests) return std::unexpected(shown + ": " + tests.error());
  return plan_ctest(
      *tests, {.framework_of = framework_of,
               .listing_of = [&](const drivers::ProgramRun& run, const FrameworkDriver& driver) {
                 return listing_of(run, driver, scratch);
               }});
}

}  // namespace bridle::runner
