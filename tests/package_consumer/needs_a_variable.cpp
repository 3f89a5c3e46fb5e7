// Registered cases whose program checks, before any case runs, that what
// they need is there: a variable, here.
#include <bridle/harness/check.hpp>
#include <bridle/harness/entry.hpp>
#include <bridle/harness/registry.hpp>
#include <cstdlib>

BRIDLE_CASE(reads_the_variable) { bridle::check(std::getenv("CONSUMER_READY") != nullptr); }

namespace {

std::expected<void, std::string> ready() {
  if (std::getenv("CONSUMER_READY") == nullptr) return std::unexpected("CONSUMER_READY is not set");
  return {};
}

}  // namespace

int main(int argc, char** argv) { return bridle::registered_main(argc, argv, ready); }
