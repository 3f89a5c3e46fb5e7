#include "bridle/harness/adoption/gtest_mock_leaks.hpp"

#include <gmock/gmock.h>

#include <cstdio>
#include <iostream>
#include <map>
#include <set>
#include <sstream>
#include <string>

#include "bridle/harness/adoption/gtest_access.hpp"

namespace bridle::adoption {
namespace {

/// What gMock prints for each leaked mock, then for all.
std::string leak_report(const GmockMockStates& states) {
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
  const GmockMockStates* states = gmock_mock_states();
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
