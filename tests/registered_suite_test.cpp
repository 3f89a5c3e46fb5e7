// A program whose cases are registered where they are defined, across two
// sources: one table sorted by name, positions from the compiler, and a bad
// registration stopping the program before any case runs.
#include <gtest/gtest.h>

#include "tests/program_run.hpp"

namespace {

using end_to_end::run_program;

const std::string kSuite = REGISTERED_SUITE_PATH;

TEST(RegisteredCases, OneTableSortedByNameWithTheirPositions) {
  auto list = run_program(kSuite, {"--list"});
  EXPECT_EQ(list.exit_code, 0);
  // The two sources define the cases in another order (zeta, beta, gamma in one, alpha and delta
  // in the other), so this text holds only if the joined table is sorted.
  EXPECT_EQ(list.out,
            "alpha_ignored: test\nbeta_fails: test\ndelta_measured: benchmark\n"
            "gamma_must_abort: test\nzeta_passes: test\n\n4 tests, 1 benchmark\n");
  auto json = run_program(
      kSuite, {"-Z", "unstable-options", "--list", "--format", "json", "--exact", "zeta_passes"},
      {{"HARNESS_DEV_BUILD", "1"}});
  // The position is that of the name inside the macro call: `BRIDLE_CASE(` takes 12 columns, so
  // zeta_passes starts at column 13, and its 11 letters put the end, one past the last letter, at
  // 24. Moving the case in its source changes these numbers.
  EXPECT_NE(json.out.find("\"name\": \"zeta_passes\", \"ignore\": false, \"ignore_message\": \"\", "
                          "\"source_path\": \"tests/registered_cases_a.cpp\", \"start_line\": 5, "
                          "\"start_col\": 13, \"end_line\": 5, \"end_col\": 24 }\n"),
            std::string::npos)
      << json.out;
}

TEST(RegisteredCases, RunWithTheirAttributes) {
  // One thread keeps the result lines in table order, so they can be compared as one text.
  auto run = run_program(kSuite, {"--test-threads", "1"});
  // beta_fails alone causes the 101: the panic of gamma_must_abort is the one it expects, and
  // alpha_ignored never runs its failing body.
  EXPECT_EQ(run.exit_code, 101);
  EXPECT_TRUE(
      run.out.starts_with("\nrunning 5 tests\n"
                          "test alpha_ignored ... ignored, not today\n"
                          "test beta_fails ... FAILED\n"
                          "test delta_measured ... ok\n"
                          "test gamma_must_abort - should panic ... ok\n"
                          "test zeta_passes ... ok\n"))
      << run.out;
  EXPECT_NE(run.out.find("panicked at tests/registered_cases_a.cpp:7:"), std::string::npos)
      << run.out;
  EXPECT_NE(run.out.find("assertion `left < right` failed: order\n  left: 5\n right: 4\n"),
            std::string::npos);
}

// The table is given to CTest one case a line: kind, ignored flag, name.
TEST(RegisteredCases, DiscoveryListing) {
  auto run = run_program(kSuite, {"--list"}, {{"HARNESS_DISCOVERY", "1"}});
  EXPECT_EQ(run.exit_code, 0);
  // The flag after the kind is 1 only for alpha_ignored. The benchmark delta_measured is listed
  // with the kind unit, as this listing has no kind of its own for it.
  EXPECT_EQ(run.out,
            "unit\t1\t0\t\talpha_ignored\nunit\t0\t0\t\tbeta_fails\nunit\t0\t0\t\tdelta_measured\n"
            "integration\t0\t0\t\tgamma_must_abort\nunit\t0\t0\t\tzeta_passes\n");
}

TEST(RegisteredCases, BadRegistrationsStopTheProgramFirst) {
  const std::string file = "tests/registered_cases_b.cpp";
  const std::pair<std::string, std::string> faults[] = {
      {"duplicate",
       "error: two cases are named `zeta_passes`, at tests/registered_cases_a.cpp:5 "
       "and " +
           file + ":100\n"},
      {"empty", "error: the case at " + file + ":101 has an empty name\n"},
      {"line-break", "error: the name of the case at " + file +
                         ":102 holds a line break or another control character\n"},
      {"control", "error: the name of the case at " + file +
                      ":103 holds a line break or another control character\n"},
      {"empty-table", "error: the case table `reads_no_rows` at " + file +
                          ":53 has no rows, so no case runs from it (`.allow_empty = true` "
                          "allows that)\n"},
      {"late", "error: the case `late` at " + file +
                   ":104 was registered after the program had started (from a library loaded "
                   "late?)\n"},
  };
  for (const auto& [fault, message] : faults) {
    SCOPED_TRACE(fault);
    auto run = run_program(kSuite, {}, {{"REGISTRY_FAULT", fault}});
    EXPECT_EQ(run.exit_code, 101);
    EXPECT_EQ(run.err, message);
    EXPECT_EQ(run.out, "");
  }
}

}  // namespace
