/*
 * Copies what the environment says of the run into an already built Settings, one variable or
 * group at a time. The first reader that fails ends the function with its own error text, so
 * fields assigned before it keep their new values and later ones stay as they were.
 */
#include "bridle/harness/settings/runner_settings.hpp"

#include "bridle/harness/settings/case_timeout.hpp"
#include "bridle/harness/settings/partition.hpp"
#include "bridle/harness/settings/repetition.hpp"

namespace bridle {

std::expected<void, std::string> read_runner_settings(const HarnessEnvironment& environment,
                                                      Settings& settings) {
  auto partition = partition_from_environment(environment);
  if (!partition) return std::unexpected(partition.error());
  settings.partition = *partition;
  auto repetition = repetition_from_environment(environment);
  if (!repetition) return std::unexpected(repetition.error());
  settings.repetition = *repetition;
  auto only = environment.text(Variable::bazel_test_only);
  if (!only) return std::unexpected(only.error());
  // Appended, so filters already present stay beside it; an unset or empty variable adds nothing.
  if (*only) settings.filters.push_back(**only);
  auto case_timeout = case_timeout_from_environment(environment);
  if (!case_timeout) return std::unexpected(case_timeout.error());
  settings.case_timeout = *case_timeout;
  auto stack_size = environment.number(Variable::stack_size);
  if (!stack_size) return std::unexpected(stack_size.error());
  settings.stack_size = *stack_size;
  auto processes = environment.number(Variable::worker_processes);
  if (!processes) return std::unexpected(processes.error());
  // An unset variable compares unequal to 0 and passes on as none; number() lets 0 through because
  // its default lower bound is 0.
  if (*processes == 0u) {
    return std::unexpected(bad_variable_value(Variable::worker_processes, "0"));
  }
  settings.worker_processes = *processes;
  auto discovery = environment.text(Variable::discovery);
  if (!discovery) return std::unexpected(discovery.error());
  // Only presence counts here, so even `0` turns the listing on.
  settings.discovery_listing = discovery->has_value();
  return {};
}

}  // namespace bridle
