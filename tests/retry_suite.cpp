// Cases whose result depends on how often they ran before: each counts its
// tries in a file of its own under RETRY_STATE_DIR, so that the count
// survives the worker process a try ended.
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>

#include "bridle/harness/check.hpp"
#include "bridle/harness/registry.hpp"

namespace {

/// This try's number for the named case, from 1.
int this_try(const std::string& name) {
  const char* folder = std::getenv("RETRY_STATE_DIR");
  bridle::check(folder != nullptr, "RETRY_STATE_DIR is not set");
  const std::filesystem::path counter = std::filesystem::path(folder) / name;
  int tries = 0;
  std::ifstream(counter) >> tries;
  std::ofstream(counter) << ++tries;
  return tries;
}

}  // namespace

BRIDLE_CASE(always_fails) {
  std::cout << "try " << this_try("always_fails") << "\n";
  bridle::fail("always fails");
}

BRIDLE_CASE(crashes_on_first_try) {
  if (this_try("crashes_on_first_try") == 1) std::abort();
}

BRIDLE_CASE(fails_on_first_try) {
  int now = this_try("fails_on_first_try");
  std::cout << "try " << now << "\n";
  bridle::check(now != 1, "failed on try 1");
}

BRIDLE_CASE(fails_on_third_run) { bridle::check(this_try("fails_on_third_run") != 3); }

BRIDLE_CASE(passes) {}
