#pragma once

#include <string>
#include <vector>

#include "bridle/platform/temp_dir.hpp"
#include "tests/program_run.hpp"

namespace end_to_end {

/// The check program built against the hostile script
/// (`tests/testdata/hostile_cli.sh`), which it expects at HOSTILE_CLI_PATH.
std::string check_program_against_script();

/// One run against the hostile script: a folder where the script records the
/// processes it starts, and a private temporary folder for the check program,
/// so that what a run leaves behind can be counted, whatever else runs.
class HostileRun {
 public:
  /// Puts the script in place first.
  HostileRun();

  /// The variables that choose the script's mode and give the run its folders.
  Environment environment(const std::string& mode) const;
  const std::filesystem::path& record() const { return record_.path(); }
  const std::filesystem::path& temporary() const { return temporary_.path(); }

  /// Names of the entries left in the check program's temporary folder.
  std::vector<std::string> leftover_directories() const;
  /// How many processes the script recorded, and which of them still run.
  std::size_t recorded_processes() const;
  std::vector<std::string> living_processes() const;

 private:
  bridle::platform::TempDir record_;
  bridle::platform::TempDir temporary_;
};

}  // namespace end_to_end
