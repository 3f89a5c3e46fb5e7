#include "runner/program_preparation.hpp"

#include <chrono>
#include <thread>

#include "bridle/harness/drivers/known_drivers.hpp"
#include "bridle/harness/settings/runner_environment.hpp"
#include "bridle/platform/environment.hpp"
#include "bridle/platform/process.hpp"
#include "runner/whole_file.hpp"

namespace bridle::runner {

namespace {

/// How long a program may take to answer `--help` or to list its cases.
constexpr std::chrono::seconds kAskingLimit{60};

/// The program recognised and listed, or what went wrong, naming it.
std::expected<ForeignProgram, std::string> prepare(const std::string& path,
                                                   const std::filesystem::path& report,
                                                   bool with_positions) {
  std::error_code failure;
  const std::filesystem::path given = program_file(path);
  const auto absolute = std::filesystem::absolute(given, failure);
  const std::string program = failure ? path : platform::path_argument(absolute);
  const auto driver = recognise_program(program);
  if (!driver) return std::unexpected(path + ": " + driver.error());
  if (*driver == nullptr)
    return std::unexpected(path + " is not a program of a known test framework");
  auto cases = list_program({.program = program}, **driver, report, with_positions);
  if (!cases) return std::unexpected(path + ": " + cases.error());
  return ForeignProgram{program, platform::path_argument(given.stem()), *driver, std::move(*cases)};
}

}  // namespace

std::filesystem::path program_file(std::string_view argument) {
  std::filesystem::path given = path_from_text(std::string{argument});
  const std::string_view suffix = platform::executable_suffix();
  std::error_code failure;
  if (suffix.empty() || std::filesystem::is_regular_file(given, failure)) return given;
  std::filesystem::path suffixed = path_from_text(std::string{argument} + std::string{suffix});
  return std::filesystem::is_regular_file(suffixed, failure) ? suffixed : given;
}

std::expected<const FrameworkDriver*, std::string> recognise_program(const std::string& program) {
  const auto probe = platform::run_process({.program = path_from_text(program),
                                            .arguments = {"--help"},
                                            .environment = {},
                                            .time_limit = kAskingLimit});
  if (!probe) return std::unexpected("cannot be run: " + probe.error().message());
  return recognise_framework(probe->standard_output + "\n" + probe->standard_error);
}

std::expected<std::vector<ListedCase>, std::string> list_program(
    const ProgramStart& start, const FrameworkDriver& driver, const std::filesystem::path& report,
    bool with_positions) {
  const std::string report_path = platform::path_argument(report);
  const auto command = with_positions ? driver.listing_command(report_path)
                                      : driver.listing_command_without_positions(report_path);
  auto arguments = start.arguments;
  arguments.insert(arguments.end(), command.arguments.begin(), command.arguments.end());
  auto environment = start.environment;
  environment.insert(environment.end(), command.environment.begin(), command.environment.end());
  const auto listing = platform::run_process({.program = path_from_text(start.program),
                                              .arguments = std::move(arguments),
                                              .environment = std::move(environment),
                                              .time_limit = kAskingLimit,
                                              .working_directory = start.working_directory});
  if (!listing) return std::unexpected("cannot be listed: " + listing.error().message());
  auto cases = driver.parse_listing({listing->standard_output, read_whole(report)});
  std::error_code ignored;
  std::filesystem::remove(report, ignored);
  if (!cases) return std::unexpected(cases.error());
  return std::move(*cases);
}

std::expected<std::vector<ForeignProgram>, std::string> prepare_programs(
    std::span<const std::string> paths, const std::filesystem::path& scratch, bool with_positions) {
  std::vector<std::expected<ForeignProgram, std::string>> prepared(paths.size(),
                                                                   std::unexpected(std::string{}));
  {
    std::vector<std::jthread> listing;
    for (std::size_t i = 0; i < paths.size(); ++i) {
      listing.emplace_back([&, i] {
        prepared[i] =
            prepare(paths[i], scratch / ("listing" + std::to_string(i) + ".xml"), with_positions);
      });
    }
  }
  std::vector<ForeignProgram> programs;
  for (auto& program : prepared) {
    if (!program) return std::unexpected(program.error());
    programs.push_back(std::move(*program));
  }
  return programs;
}

}  // namespace bridle::runner
