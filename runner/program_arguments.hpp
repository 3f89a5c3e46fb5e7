#pragma once

#include <expected>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace bridle::runner {

/// The free arguments of `bridle run`, told apart: programs and filters.
struct ProgramsAndFilters {
  std::vector<std::string> programs;
  std::vector<std::string> filters;
  bool operator==(const ProgramsAndFilters&) const = default;
};

/// A free argument that names a file is a program to run; any other is a
/// filter on the cases' names, as a Bridle program takes it, so that
/// programs and filters may stand in any order. An argument written as a
/// path (starting with `/`, `./` or `../`, or a drive on Windows) that
/// names no file is an error naming it rather than a filter that would
/// quietly match nothing; so is a line with no program, unless the run has
/// programs from elsewhere (`programs_required` false: a CTest tree's).
std::expected<ProgramsAndFilters, std::string> split_free_arguments(
    const std::vector<std::string>& free_arguments,
    const std::function<bool(std::string_view)>& names_file, bool programs_required = true);

}  // namespace bridle::runner
