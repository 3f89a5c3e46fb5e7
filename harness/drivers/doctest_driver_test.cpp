#include "bridle/harness/drivers/doctest_driver.hpp"

#include <gtest/gtest.h>

#include "bridle/harness/drivers/driver_test_support.hpp"

namespace {

using bridle::doctest_driver;
using namespace bridle::driver_test;

// Both releases list every case that runs, in file order, with its suite;
// the case marked skip is not among them, as doctest counts it nowhere.
TEST(DoctestListing, ReadsNamesSuitesAndPositions) {
  for (std::string release : {"2.4.9", "2.5.2"}) {
    const auto cases =
        doctest_driver().parse_listing({"", testdata("doctest_" + release + ".list.xml")});
    ASSERT_TRUE(cases.has_value()) << cases.error();
    EXPECT_EQ(listing_lines(*cases),
              "passes | tests/frameworks/doctest_program.cpp:10\n"
              "fails | tests/frameworks/doctest_program.cpp:12\n"
              "prints on both streams | tests/frameworks/doctest_program.cpp:16\n"
              "subcases, one failing | tests/frameworks/doctest_program.cpp:22\n"
              "a name, with [brackets], a * and ünïcödé | tests/frameworks/doctest_program.cpp:27\n"
              "fails | tests/frameworks/doctest_program.cpp:29\n"
              "in a suite | suite numbers | tests/frameworks/doctest_program.cpp:32\n"
              "aborts | suite hostile | tests/frameworks/doctest_program.cpp:36\n"
              "exits with zero | suite hostile | tests/frameworks/doctest_program.cpp:37\n")
        << release;
  }
}

TEST(DoctestListing, RejectsAnUnfinishedListing) {
  const auto xml = testdata("doctest_2.4.9.list.xml");
  EXPECT_FALSE(doctest_driver().parse_listing({"", xml.substr(0, xml.size() - 20)}).has_value());
  EXPECT_FALSE(doctest_driver().parse_listing({"", ""}).has_value());
}

// The cases the range left out are written as skipped and are no events;
// a failing subcase fails its case.
TEST(DoctestReporter, ReadsTheRunInAnyChunks) {
  constexpr std::string_view kExpected =
      "started passes\n"
      "passed passes\n"
      "started fails\n"
      "failed fails\n"
      "    tests/frameworks/doctest_program.cpp:12: CHECK\n"
      "      1 + 1 == 3\n"
      "      with expansion: 2 == 3\n"
      "started prints on both streams\n"
      "passed prints on both streams\n"
      "started subcases, one failing\n"
      "failed subcases, one failing\n"
      "    tests/frameworks/doctest_program.cpp:24: CHECK\n"
      "      false\n"
      "      with expansion: false\n"
      "started a name, with [brackets], a * and ünïcödé\n"
      "passed a name, with [brackets], a * and ünïcödé\n"
      "started fails\n"
      "passed fails\n"
      "started in a suite\n"
      "passed in a suite\n";
  for (std::string release : {"2.4.9", "2.5.2"}) {
    const auto stream = testdata("doctest_" + release + ".run.xml");
    for (const auto chunk : kChunkSizes)
      EXPECT_EQ(read_in_chunks(doctest_driver(), stream, chunk), kExpected)
          << release << " " << chunk;
  }
}

// doctest reports a crash it caught and fails the case; a case that exited
// is left running.
TEST(DoctestReporter, ReadsCrashesAndExits) {
  for (std::string release : {"2.4.9", "2.5.2"}) {
    EXPECT_EQ(read_in_chunks(doctest_driver(), testdata("doctest_" + release + ".abort.xml"), 5),
              "started aborts\nfailed aborts\n    SIGABRT - Abort (abnormal termination) signal\n");
    EXPECT_EQ(read_in_chunks(doctest_driver(), testdata("doctest_" + release + ".exits.xml"), 5),
              "started exits with zero\nrunning exits with zero\n");
  }
}

// Batches are positions counted from 1, in the order the listing used.
TEST(DoctestBatch, SelectsTheBatchByPosition) {
  const std::vector<bridle::ListedCase> cases(9);
  const auto batch = doctest_driver().batch_command({cases, 3, 4}, "/tmp/report.xml");
  EXPECT_EQ(batch.arguments,
            (std::vector<std::string>{"--dt-reporters=xml", "--dt-order-by=file", "--dt-first=4",
                                      "--dt-last=7", "--dt-no-skipped-summary=true",
                                      "--dt-out=/tmp/report.xml"}));
  EXPECT_TRUE(batch.reports_to_file);
  const auto listing = doctest_driver().listing_command("/tmp/list.xml");
  EXPECT_EQ(listing.arguments,
            (std::vector<std::string>{"--dt-list-test-cases", "--dt-reporters=xml",
                                      "--dt-order-by=file", "--dt-out=/tmp/list.xml"}));
}

}  // namespace
