#include "bridle/harness/adoption/gtest_mock_leaks.hpp"

#include <gmock/gmock.h>

#include <cstdio>
#include <iostream>
#include <map>
#include <set>
#include <sstream>
#include <string>

#include "bridle/harness/adoption/gtest_access.hpp"
#include "bridle/platform/program_symbols.hpp"

namespace bridle::adoption {
namespace {

// gMock's registry of live mocks, as gmock-spec-builders.cc of the gMock
// versions the adoption supports defines it: a map from each mock to its
// state, the registry's only member.
struct MockObjectState {
  const char* first_used_file;
  int first_used_line;
  std::string first_used_test_suite;
  std::string first_used_test;
  bool leakable;
  std::set<testing::internal::UntypedFunctionMockerBase*> function_mockers;
};
using StateMap = std::map<const void*, MockObjectState>;

constexpr const char* kRegistryName = "_ZN7testing12_GLOBAL__N_122g_mock_object_registryE";

/// What gMock prints for each leaked mock, then for all.
std::string leak_report(const StateMap& states) {
  std::ostringstream report;
  int leaked = 0;
  for (const auto& [mock, state] : states) {
    if (state.leakable) continue;
    report << "\n"
           << testing::internal::FormatFileLocation(state.first_used_file, state.first_used_line)
           << " ERROR: this mock object";
    if (!state.first_used_test.empty()) {
      report << " (used in test " << state.first_used_test_suite << "." << state.first_used_test
             << ")";
    }
    report << " should be deleted but never is. Its address is @" << mock << ".";
    ++leaked;
  }
  if (leaked == 0) return {};
  report << "\nERROR: " << leaked << " leaked mock " << (leaked == 1 ? "object" : "objects")
         << " found at program exit. Expectations on a mock object are verified when the object "
            "is destructed. Leaking a mock means that its expectations aren't verified, which is "
            "usually a test bug. If you really intend to leak a mock, you can suppress this "
            "error using testing::Mock::AllowLeak(mock_object), or you may use a fake or stub "
            "instead of a mock.\n";
  return report.str();
}

}  // namespace

bool mocks_leaked_here() {
  if (!GMOCK_FLAG_GET(catch_leaked_mocks)) return false;
  const auto* states =
      static_cast<const StateMap*>(platform::find_program_object(kRegistryName, sizeof(StateMap)));
  if (states == nullptr) return false;
  std::string report;
  under_gmock_lock([&] { report = leak_report(*states); });
  if (report.empty()) return false;
  std::fflush(stdout);
  std::cout.flush();
  std::cerr << report
            << "error: gMock found leaked mocks as a worker process ended: the run fails\n"
            << std::flush;
  return true;
}

}  // namespace bridle::adoption
