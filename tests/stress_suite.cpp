// A harness program for the fault-injection tests: many cases, big outputs and
// cases whose children flood both pipes. STRESS_CASES sets how many `echo_`
// cases there are (100 when unset); STRESS_CHILD names the child program the
// `flood_` cases start and STRESS_FLOOD_MIB how much it writes on each stream;
// STRESS_COPY_CASES sets how many `copy_exec_` cases copy that child and run
// the copy (none when unset).
#include <cstdlib>
#include <iostream>
#include <string>
#include <vector>

#include "bridle/harness/check.hpp"
#include "bridle/harness/entry.hpp"
#include "bridle/harness/execution/thread_name.hpp"
#include "bridle/harness/outcome.hpp"
#include "bridle/harness/settings/variable_reading.hpp"
#include "bridle/platform/file.hpp"
#include "bridle/platform/process.hpp"
#include "bridle/platform/temp_dir.hpp"

namespace {

using bridle::CaseDescriptor;
using bridle::Outcome;

/// Prints its own name, one line at a time, so that a line in another case's
/// capture shows at once where it came from.
Outcome echo_own_name() {
  const std::string line = bridle::thread_name() + "\n";
  for (int i = 0; i < 100; ++i) std::cout << line;
  return {};
}

Outcome print_100_mib() {
  const std::string line(1023, 'm');
  for (int i = 0; i < 100 * 1024; ++i) std::cout << line << '\n';
  return {};
}

Outcome flood_through_child() {
  const char* child = std::getenv("STRESS_CHILD");
  bridle::check(child != nullptr, "STRESS_CHILD is not set");
  const std::size_t mebibytes = bridle::environment_count("STRESS_FLOOD_MIB").value_or(16);
  auto ran = bridle::expect_ok(
      bridle::platform::run_process({child, {"flood", std::to_string(mebibytes)}, {}}),
      "flood child");
  bridle::check_eq(ran.exit_code, 0);
  bridle::check_eq(ran.standard_output.size(), mebibytes << 20);
  bridle::check_eq(ran.standard_error.size(), mebibytes << 20);
  return {};
}

/// Copies the child program into a folder of its own and runs the copy at
/// once, as a CLI forwarding to a copy just installed does.
Outcome copy_and_run_child() {
  const char* child = std::getenv("STRESS_CHILD");
  bridle::check(child != nullptr, "STRESS_CHILD is not set");
  auto folder = bridle::unwrap(bridle::platform::TempDir::create());
  auto copy = folder.path() / "child";
  bridle::expect_ok(bridle::platform::copy_file(child, copy), "copy");
  auto ran =
      bridle::expect_ok(bridle::platform::run_process({copy, {"exit", "0"}, {}}), "run the copy");
  bridle::check_eq(ran.exit_code, 0);
  return {};
}

CaseDescriptor make(std::string_view name, bridle::RunOperation run) {
  CaseDescriptor descriptor;
  descriptor.name = name;
  descriptor.kind = bridle::CaseKind::integration;
  descriptor.source_path = "tests/stress_suite.cpp";
  descriptor.run = run;
  return descriptor;
}

}  // namespace

int main(int argc, char** argv) {
  // Names live as long as the table that views them.
  std::vector<std::string> names;
  const std::size_t copy_cases = bridle::environment_count("STRESS_COPY_CASES").value_or(0);
  for (std::size_t i = 0; i < copy_cases; ++i) {
    std::string number = std::to_string(i);
    names.push_back("copy_exec_" + std::string(5 - std::min<std::size_t>(5, number.size()), '0') +
                    number);
  }
  const std::size_t echo_cases = bridle::environment_count("STRESS_CASES").value_or(100);
  for (std::size_t i = 0; i < echo_cases; ++i) {
    std::string number = std::to_string(i);
    names.push_back("echo_" + std::string(5 - std::min<std::size_t>(5, number.size()), '0') +
                    number);
  }
  for (int i = 0; i < 4; ++i) names.push_back("flood_" + std::to_string(i));

  std::vector<CaseDescriptor> table;
  for (std::size_t i = 0; i < copy_cases; ++i) table.push_back(make(names[i], copy_and_run_child));
  for (std::size_t i = copy_cases; i < copy_cases + echo_cases; ++i) {
    table.push_back(make(names[i], echo_own_name));
  }
  for (std::size_t i = copy_cases + echo_cases; i < names.size(); ++i) {
    table.push_back(make(names[i], flood_through_child));
  }
  table.push_back(make("print_100_mib", print_100_mib));

  return bridle::harness_main(bridle::platform::process_arguments(argc, argv), table);
}
