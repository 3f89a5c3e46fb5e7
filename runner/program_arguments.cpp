#include "runner/program_arguments.hpp"

namespace bridle::runner {

namespace {

bool written_as_path(std::string_view argument) {
  const bool drive =
      argument.size() >= 3 && argument[1] == ':' && (argument[2] == '\\' || argument[2] == '/');
  return argument.starts_with('/') || argument.starts_with("./") || argument.starts_with("../") ||
         argument.starts_with(".\\") || argument.starts_with("..\\") || drive;
}

}  // namespace

std::expected<ProgramsAndFilters, std::string> split_free_arguments(
    const std::vector<std::string>& free_arguments,
    const std::function<bool(std::string_view)>& names_file, bool programs_required) {
  ProgramsAndFilters split;
  for (const auto& argument : free_arguments) {
    if (names_file(argument)) {
      split.programs.push_back(argument);
    } else if (written_as_path(argument)) {
      return std::unexpected(argument + " names no program: no such file");
    } else {
      split.filters.push_back(argument);
    }
  }
  if (split.programs.empty() && programs_required)
    return std::unexpected("no program to run: usage: bridle run [OPTIONS] PROGRAM... [FILTER...]");
  return split;
}

}  // namespace bridle::runner
