#include "runner/after_run_text.hpp"

#include <algorithm>

namespace bridle::runner {

namespace {

bool plain_in_shell(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
         std::string_view("_-./:=@%+,").find(c) != std::string_view::npos;
}

}  // namespace

std::string slowest_cases_text(std::vector<TimedCase> cases, std::size_t count) {
  if (count == 0 || cases.empty()) return {};
  std::ranges::sort(cases, [](const TimedCase& a, const TimedCase& b) {
    return a.time != b.time ? a.time > b.time : a.name < b.name;
  });
  cases.resize(std::min(count, cases.size()));
  std::string text = "slowest cases:\n";
  for (const auto& each : cases)
    text += "    " + execution_time_text(each.time) + " " + each.name + "\n";
  return text + "\n";
}

std::string shell_word(std::string_view word) {
  if (!word.empty() && std::ranges::all_of(word, plain_in_shell)) return std::string(word);
  std::string quoted = "'";
  for (const char c : word) {
    if (c == '\'') {
      quoted += "'\\''";
    } else {
      quoted += c;
    }
  }
  return quoted + "'";
}

std::string rerun_command_text(const std::vector<std::string>& programs,
                               const std::vector<std::string>& failed) {
  if (failed.empty()) return {};
  std::string command = "bridle run";
  for (const auto& program : programs) command += " " + shell_word(program);
  command += " --exact";
  // After `--` every argument is a name, even one that starts like an option.
  if (std::ranges::any_of(failed, [](const std::string& name) { return name.starts_with('-'); }))
    command += " --";
  for (const auto& name : failed) command += " " + shell_word(name);
  return "to run the failed cases again:\n    " + command + "\n\n";
}

}  // namespace bridle::runner
