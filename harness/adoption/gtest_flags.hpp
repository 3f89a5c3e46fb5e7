#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <string>

#include "bridle/harness/run/front_end_options.hpp"
#include "bridle/harness/settings/settings.hpp"

namespace bridle::adoption {

/// What GoogleTest's flags (from its command line or its GTEST_ variables)
/// ask of a run that Bridle's own settings also know.
struct GoogleTestFlags {
  bool also_run_disabled_tests = false;
  std::int32_t repeat = 1;
  bool shuffle = false;
  std::int32_t random_seed = 0;
  bool fail_fast = false;
  bool brief = false;
  std::string color = "auto";
  std::string output;
  // GoogleTest's own code follows these in the test's process, as the
  // rules in gtest_flag_rules say; the run refuses the values they refuse.
  bool break_on_failure = false;
  bool throw_on_failure = false;
  bool catch_exceptions = true;
  std::int32_t stack_trace_depth = 100;
  std::string death_test_style = "fast";
  std::string flagfile;
};

/// Completes Bridle's settings with GoogleTest's flags. Bridle's own
/// options win where both are given. An error text says which flag cannot
/// be followed, and why.
std::expected<void, std::string> apply_googletest_flags(const GoogleTestFlags& flags,
                                                        Settings& settings);

/// The report file `--gtest_output` asks for: `xml:PATH` in the JUnit
/// format, `json:PATH` in the JSON one (which write_googletest_document
/// then makes GoogleTest's own documents); a PATH that ends in a slash is a
/// folder, where the file is named after the program; `xml` or `json` alone
/// writes test_detail.xml (.json) in the working directory. None for an
/// empty flag; an error text for another format.
std::expected<std::optional<ReportFileRequest>, std::string> report_file_for(
    const std::string& output, const std::string& program_name);

}  // namespace bridle::adoption
