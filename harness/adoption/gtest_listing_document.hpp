#pragma once

#include <expected>
#include <string>
#include <vector>

#include "bridle/harness/adoption/gtest_listing.hpp"
#include "bridle/harness/settings/variables.hpp"

namespace bridle::adoption {

/// The program's registered test suites as GoogleTest's listing document
/// names them: every test, reportable where it passes --gtest_filter and
/// GoogleTest's shard (from the runner's shard variables, as the run deals
/// them; not under HARNESS_PARTITION) holds it.
std::vector<ListedSuite> registered_suites(const HarnessEnvironment& environment);

/// With --gtest_list_tests and --gtest_output=xml|json, writes GoogleTest's
/// listing document where GoogleTest writes it, as GoogleTest does after it
/// printed the listing. An error text names the file it cannot write.
std::expected<void, std::string> write_googletest_listing_document(
    const HarnessEnvironment& environment);

}  // namespace bridle::adoption
