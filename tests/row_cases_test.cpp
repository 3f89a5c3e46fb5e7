// Cases made from a table's rows are cases like any other: listed, selected,
// run and reported each under its own name.
#include <gtest/gtest.h>

#include "tests/program_run.hpp"

namespace {

using end_to_end::run_program;

const std::string kSuite = ROW_CASES_SUITE_PATH;

TEST(RowCases, EachRowIsACaseOfItsOwn) {
  auto list = run_program(kSuite, {"--list"});
  EXPECT_EQ(list.exit_code, 0);
  // Sorting is by full name, not by row order: long comes before short although the table has it
  // second, and `-` sorts before `7`, which sorts before `x`. A row with a label is named by it,
  // and a pair by its values.
  EXPECT_EQ(list.out,
            "greets[long]: test\ngreets[short]: test\nparses[(\"-2\", -2)]: test\n"
            "parses[(\"7\", 7)]: test\nparses[(\"x1\", 1)]: test\n\n5 tests, 0 benchmarks\n");
  auto discovery = run_program(kSuite, {"--list"}, {{"HARNESS_DISCOVERY", "1"}});
  // The kind given once to the macro applies to each of its rows, so both greets cases are listed
  // as integration.
  EXPECT_EQ(discovery.out,
            "integration\t0\t0\t\tgreets[long]\nintegration\t0\t0\t\tgreets[short]\n"
            "unit\t0\t0\t\tparses[(\"-2\", -2)]\nunit\t0\t0\t\tparses[(\"7\", 7)]\n"
            "unit\t0\t0\t\tparses[(\"x1\", 1)]\n");
}

TEST(RowCases, AFailingRowFailsAloneUnderItsName) {
  auto run = run_program(kSuite, {"--test-threads", "1"});
  EXPECT_EQ(run.exit_code, 101);
  // The failing rows are the first and the last in this order, so the passes between them show
  // that a failure does not end the other rows.
  EXPECT_TRUE(
      run.out.starts_with("\nrunning 5 tests\n"
                          "test greets[long] ... FAILED\n"
                          "test greets[short] ... ok\n"
                          "test parses[(\"-2\", -2)] ... ok\n"
                          "test parses[(\"7\", 7)] ... ok\n"
                          "test parses[(\"x1\", 1)] ... FAILED\n"))
      << run.out;
  EXPECT_NE(run.out.find("---- greets[long] stdout ----\n"), std::string::npos) << run.out;
  // The message shows the checked expression and both values: 12 is the size of the text, 11 the
  // length stated in the row.
  EXPECT_NE(run.out.find("assertion `left == right` failed: row.text.size() == row.length\n"
                         "  left: 12\n right: 11\n"),
            std::string::npos)
      << run.out;
  EXPECT_NE(run.out.find("test result: FAILED. 3 passed; 2 failed; 0 ignored; 0 measured; 0 "
                         "filtered out"),
            std::string::npos)
      << run.out;
}

TEST(RowCases, ARowIsSelectedByItsName) {
  // The brackets are part of the name, so an exact selection has to include them.
  auto run = run_program(kSuite, {"--exact", "greets[short]"});
  EXPECT_EQ(run.exit_code, 0);
  EXPECT_TRUE(run.out.starts_with("\nrunning 1 test\ntest greets[short] ... ok\n")) << run.out;
}

}  // namespace
