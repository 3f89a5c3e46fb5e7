#include "bridle/harness/adoption/gtest_shards.hpp"

#include <cstdlib>
#include <fstream>

#include "bridle/harness/settings/runner_environment.hpp"
#include "bridle/platform/terminal.hpp"

namespace bridle::adoption {

std::expected<void, std::string> deal_shards_as_googletest(Settings& settings,
                                                           const HarnessEnvironment& environment) {
  if (!settings.partition) return {};
  auto named = environment.text(Variable::partition);
  if (!named) return std::unexpected(named.error());
  // HARNESS_PARTITION names its own mode, and so a worker is given the
  // supervisor's partition, the mode too.
  if (*named) return {};
  settings.partition->mode = Partition::Mode::order;
  return {};
}

std::optional<int> write_googletest_shard_status_file(const HarnessEnvironment& environment) {
  if (environment.bytes(Variable::worker)) return std::nullopt;
  // GoogleTest reads the variable as it is, never refusing its value.
  const std::optional<std::string> path = environment.bytes(Variable::gtest_shard_status_file);
  if (!path) return std::nullopt;
  std::ofstream file(path_from_text(*path), std::ios::out | std::ios::trunc);
  if (file) return std::nullopt;
  (void)platform::write_all(platform::StdStream::output,
                            "Could not write to the test shard status file \"" + *path +
                                "\" specified by the GTEST_SHARD_STATUS_FILE environment "
                                "variable.\n");
  return EXIT_FAILURE;
}

}  // namespace bridle::adoption
