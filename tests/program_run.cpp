#include "tests/program_run.hpp"

#include <fstream>
#include <regex>
#include <sstream>

#include "bridle/platform/process.hpp"

namespace end_to_end {

ProgramRun run_program_as_is(const std::string& program, std::vector<std::string> arguments,
                             Environment environment) {
  // The harness's own variables must not leak in from the environment that
  // runs the tests.
  for (const char* name :
       {"HARNESS_DEV_BUILD", "HARNESS_NOCAPTURE", "HARNESS_SHUFFLE", "HARNESS_SHUFFLE_SEED",
        "HARNESS_TEST_THREADS", "HARNESS_TIME_UNIT", "HARNESS_TIME_INTEGRATION", "HARNESS_TIME_DOC",
        "HARNESS_BACKTRACE", "HARNESS_DISCOVERY"}) {
    bool given = false;
    for (const auto& [set, value] : environment) given = given || set == name;
    if (!given) ::unsetenv(name);
  }
  auto result =
      bridle::platform::run_process({program, std::move(arguments), std::move(environment)});
  if (!result) return {-2, "", result.error().message()};
  return {result->exit_code, std::move(result->standard_output), std::move(result->standard_error)};
}

ProgramRun run_program(const std::string& program, std::vector<std::string> arguments,
                       Environment environment) {
  ProgramRun run = run_program_as_is(program, std::move(arguments), std::move(environment));
  return {run.exit_code, normalised(std::move(run.out)), normalised(std::move(run.err))};
}

ProgramRun unstable_run(const std::string& program, std::vector<std::string> arguments,
                        Environment environment) {
  // Goes in front, so the caller's own arguments keep their order after it.
  arguments.insert(arguments.begin(), {"-Z", "unstable-options"});
  environment.emplace_back("HARNESS_DEV_BUILD", "1");
  return run_program(program, std::move(arguments), std::move(environment));
}

ProgramRun run_with_stdout_to(const std::string& program, const std::string& arguments,
                              const std::string& target) {
  // The program arrives as $0, safe from word splitting, while arguments and target are pasted in
  // as shell text. Because of exec, the exit status is the program's own.
  return run_program("/bin/sh", {"-c", "exec \"$0\" " + arguments + " >" + target, program});
}

// A file that cannot be opened reads as an empty string.
std::string file_text(const std::filesystem::path& path) {
  std::ifstream file(path, std::ios::binary);
  std::stringstream text;
  text << file.rdbuf();
  return text.str();
}

// For example, "finished in 0.03s" becomes "finished in T" and "<0.012s>" becomes "<T>"; other
// digit counts after the point stay as they are.
std::string normalised(std::string text) {
  static const std::regex finished("finished in [0-9]+\\.[0-9]{2}s");
  static const std::regex thread_id("\\(([0-9]+)\\) panicked at");
  static const std::regex exec_time("<[0-9]+\\.[0-9]{3}s>");
  text = std::regex_replace(text, finished, "finished in T");
  text = std::regex_replace(text, thread_id, "(TID) panicked at");
  return std::regex_replace(text, exec_time, "<T>");
}

}  // namespace end_to_end
