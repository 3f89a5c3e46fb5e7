#include "bridle/harness/drivers/catch2_driver.hpp"

#include <gtest/gtest.h>

#include "bridle/harness/drivers/driver_test_support.hpp"

namespace {

using bridle::catch2_v2_driver;
using bridle::catch2_v3_driver;
using namespace bridle::driver_test;

constexpr std::string_view kPositions[] = {
    "passes | tests/frameworks/catch2_program.cpp:14",
    "fails | tests/frameworks/catch2_program.cpp:16",
    "prints on both streams | tests/frameworks/catch2_program.cpp:24",
    "sections, one failing | tests/frameworks/catch2_program.cpp:30",
    "generated, one failing | tests/frameworks/catch2_program.cpp:35",
    "a name, with [brackets], a * and ünïcödé | tests/frameworks/catch2_program.cpp:40",
    "aborts | tests/frameworks/catch2_program.cpp:42",
    "exits with zero | tests/frameworks/catch2_program.cpp:44",
    "a back\\slash, \"quotes\" and *stars* | tests/frameworks/catch2_program.cpp:46",
};

// v2 lists names and positions, one a line; hidden cases are not listed.
TEST(Catch2Listing, ReadsTheTextListingOfV2) {
  const auto cases = catch2_v2_driver().parse_listing({testdata("catch2_2.13.10.list.txt"), ""});
  ASSERT_TRUE(cases.has_value());
  std::string expected;
  for (auto line : kPositions) expected += std::string{line} + "\n";
  EXPECT_EQ(listing_lines(*cases), expected);
}

TEST(Catch2Listing, UnquotesNamesThatBeginWithAHash) {
  const auto cases = catch2_v2_driver().parse_listing(
      {"stray line\n\"#12 in a row\"\t@a.cpp:3\r\nname\twith tab\t@C:\\dir\\b.cpp:40\n", ""});
  ASSERT_TRUE(cases.has_value());
  EXPECT_EQ(listing_lines(*cases), "#12 in a row | a.cpp:3\nname\twith tab | C:\\dir\\b.cpp:40\n");
}

// Catch2 lists a name with the white space around it as it was written,
// but its reporters, and so the batches' events, name the case without it.
TEST(Catch2Listing, NamesCasesAsTheirReportsDo) {
  const auto v2 = catch2_v2_driver().parse_listing(
      {"  spaces around  \t@a.cpp:5\n\t tab first\t@a.cpp:6\ninner  spaces\t@a.cpp:7\n", ""});
  ASSERT_TRUE(v2.has_value());
  EXPECT_EQ(listing_lines(*v2),
            "spaces around | a.cpp:5\ntab first | a.cpp:6\ninner  spaces | a.cpp:7\n");
  const auto v3 = catch2_v3_driver().parse_listing(
      {"",
       "<MatchingTests><TestCase><Name>  spaces around  </Name><Tags/><SourceInfo>"
       "<File>a.cpp</File><Line>5</Line></SourceInfo></TestCase><TestCase><Name>\t tab first"
       "</Name><Tags>[t]</Tags><SourceInfo><File>a.cpp</File><Line>6</Line></SourceInfo>"
       "</TestCase></MatchingTests>"});
  ASSERT_TRUE(v3.has_value()) << v3.error();
  EXPECT_EQ(listing_lines(*v3), "spaces around | a.cpp:5\ntab first | tags [t] | a.cpp:6\n");
}

// v3 lists through its XML reporter, with tags; it also has SKIP.
TEST(Catch2Listing, ReadsTheXmlListingOfV3) {
  const auto cases = catch2_v3_driver().parse_listing({"", testdata("catch2_3.7.1.list.xml")});
  ASSERT_TRUE(cases.has_value()) << cases.error();
  EXPECT_EQ(listing_lines(*cases),
            "passes | tags [plain] | tests/frameworks/catch2_program.cpp:14\n"
            "fails | tags [plain] | tests/frameworks/catch2_program.cpp:16\n"
            "skips at run time | tests/frameworks/catch2_program.cpp:21\n"
            "prints on both streams | tests/frameworks/catch2_program.cpp:24\n"
            "sections, one failing | tests/frameworks/catch2_program.cpp:30\n"
            "generated, one failing | tests/frameworks/catch2_program.cpp:35\n"
            "a name, with [brackets], a * and ünïcödé | tags [names][odd] | "
            "tests/frameworks/catch2_program.cpp:40\n"
            "aborts | tags [hostile] | tests/frameworks/catch2_program.cpp:42\n"
            "exits with zero | tags [hostile] | tests/frameworks/catch2_program.cpp:44\n"
            "a back\\slash, \"quotes\" and *stars* | tests/frameworks/catch2_program.cpp:46\n");
  const auto xml = testdata("catch2_3.7.1.list.xml");
  EXPECT_FALSE(catch2_v3_driver().parse_listing({"", xml.substr(0, xml.size() / 2)}).has_value());
}

constexpr std::string_view kRunStart =
    "started passes\n"
    "passed passes\n"
    "started fails\n"
    "failed fails\n"
    "    tests/frameworks/catch2_program.cpp:16: CHECK\n"
    "      1 + 1 == 3\n"
    "      with expansion: 2 == 3\n";
constexpr std::string_view kRunEnd =
    "started prints on both streams\n"
    "passed prints on both streams\n"
    "started sections, one failing\n"
    "failed sections, one failing\n"
    "    tests/frameworks/catch2_program.cpp:32: CHECK\n"
    "      false\n"
    "      with expansion: false\n"
    "started generated, one failing\n"
    "failed generated, one failing\n"
    "    tests/frameworks/catch2_program.cpp:37: CHECK\n"
    "      value < 5\n"
    "      with expansion: 7 < 5\n"
    "started a name, with [brackets], a * and ünïcödé\n"
    "passed a name, with [brackets], a * and ünïcödé\n"
    "started a back\\slash, \"quotes\" and *stars*\n"
    "passed a back\\slash, \"quotes\" and *stars*\n";

// A failing section or generated value fails its case; v3's skip is a skip.
TEST(Catch2Reporter, ReadsBothMajorVersionsRunsInAnyChunks) {
  // v2 also ran the hidden case, which its filter of exclusions selects.
  const std::string hidden =
      "started skipped by its tag\nfailed skipped by its tag\n"
      "    tests/frameworks/catch2_program.cpp:18: CHECK\n      false\n      with expansion: "
      "false\n";
  const std::string v2 = std::string{kRunStart} + hidden + std::string{kRunEnd};
  const std::string v3 = std::string{kRunStart} +
                         "started skips at run time\nskipped skips at run time\n"
                         "    tests/frameworks/catch2_program.cpp:21:\n      not here\n" +
                         std::string{kRunEnd};
  for (const auto chunk : kChunkSizes) {
    EXPECT_EQ(read_in_chunks(catch2_v2_driver(), testdata("catch2_2.13.10.run.xml"), chunk), v2)
        << chunk;
    EXPECT_EQ(read_in_chunks(catch2_v3_driver(), testdata("catch2_3.7.1.run.xml"), chunk), v3)
        << chunk;
  }
}

TEST(Catch2Reporter, LeavesTheCaseThatExitedRunning) {
  for (std::string release : {"2.13.10", "3.7.1"})
    EXPECT_EQ(read_in_chunks(release == "3.7.1" ? catch2_v3_driver() : catch2_v2_driver(),
                             testdata("catch2_" + release + ".exits.xml"), 2),
              "started passes\npassed passes\nstarted exits with zero\nrunning exits with zero\n")
        << release;
}

TEST(Catch2Batch, QuotesAndEscapesEachName) {
  struct Row {
    std::string_view name, spec;
  };
  constexpr Row kRows[] = {
      {"plain", "\"plain\""},
      {"with spaces", "\"with spaces\""},
      {"a, b", "\"a\\, b\""},
      {"[tag] like", "\"[tag] like\""},
      {"back\\slash", "\"back\\\\slash\""},
      {"say \"hi\"", "\"say \\\"hi\\\"\""},
      {"~not excluded", "\"~not excluded\""},
      {"ünïcödé", "\"ünïcödé\""},
  };
  for (const auto& row : kRows) EXPECT_EQ(bridle::catch2_name_spec(row.name), row.spec) << row.name;
}

TEST(Catch2Batch, JoinsTheNamesIntoOneSpec) {
  const std::vector<bridle::ListedCase> cases = {named("a"), named("b, c"), named("d")};
  EXPECT_EQ(catch2_v2_driver().batch_command({cases, 1, 2}, "out.xml").arguments,
            (std::vector<std::string>{"--reporter", "xml", "--out", "out.xml", "--order", "decl",
                                      "\"b\\, c\",\"d\""}));
  // The whole listing runs without a filter.
  EXPECT_EQ(catch2_v3_driver().batch_command({cases, 0, 3}, "out.xml").arguments.size(), 6u);
}

// A batch that is one of v3's own shards is selected as that shard: no
// list of names for Catch2 to match every case against.
TEST(Catch2Batch, FindsTheShardThatIsTheBatch) {
  struct Row {
    std::size_t total, first, count;
    std::optional<bridle::Catch2Shard> shard;
  };
  const Row kRows[] = {
      {10, 0, 3, bridle::Catch2Shard{4, 0}},
      {10, 3, 3, bridle::Catch2Shard{4, 1}},
      {10, 6, 2, bridle::Catch2Shard{5, 3}},
      {10, 8, 2, bridle::Catch2Shard{5, 4}},
      {10, 0, 10, bridle::Catch2Shard{1, 0}},
      {10, 9, 1, bridle::Catch2Shard{10, 9}},
      {7, 5, 2, bridle::Catch2Shard{3, 2}},
      {10000, 5000, 2500, bridle::Catch2Shard{4, 2}},
      {10, 1, 3, std::nullopt},
      {10, 0, 4, bridle::Catch2Shard{3, 0}},
      {10, 0, 6, std::nullopt},
      {3, 0, 0, std::nullopt},
      {3, 2, 2, std::nullopt},
  };
  for (const auto& row : kRows)
    EXPECT_EQ(bridle::catch2_shard_of(row.total, row.first, row.count), row.shard)
        << row.total << " " << row.first << " " << row.count;
  const std::vector<bridle::ListedCase> cases(10);
  const auto batch = catch2_v3_driver().batch_command({cases, 3, 3}, "out.xml");
  EXPECT_EQ(batch.arguments,
            (std::vector<std::string>{"--reporter", "xml", "--out", "out.xml", "--order", "decl",
                                      "--shard-count", "4", "--shard-index", "1"}));
  // v2 has no shards: names.
  EXPECT_EQ(catch2_v2_driver().batch_command({cases, 3, 3}, "out.xml").arguments.size(), 7u);
}

// The tag `--filenames-as-tags` gives, as Catch2 v2 makes it; none where a
// spec could read the name otherwise.
TEST(Catch2Batch, TagsAFileAsCatch2V2Does) {
  const std::pair<std::string_view, std::optional<std::string>> kRows[] = {
      {"tests/frameworks/catch2_program.cpp", "#catch2_program"},
      {"C:\\src\\My-Cases.cc", "#my-cases"},
      {"plain", "#plain"},
      {"", std::nullopt},
      {"dir/", std::nullopt},
      {"dir/with space.cpp", std::nullopt},
      {"dir/a,b.cpp", std::nullopt},
      {"dir/two.dots.cpp", std::nullopt},
  };
  for (const auto& [file, tag] : kRows) EXPECT_EQ(bridle::catch2_file_tag(file), tag) << file;
}

/// A listing of more cases than v2 matches against names cheaply: each
/// file's count of cases, in order, named by file and place.
std::vector<bridle::ListedCase> files_listing(std::initializer_list<std::size_t> counts) {
  std::vector<bridle::ListedCase> cases;
  std::size_t file = 0;
  for (const std::size_t count : counts) {
    for (std::size_t i = 0; i < count; ++i) {
      bridle::ListedCase listed;
      listed.name = "f" + std::to_string(file) + "_" + std::to_string(i);
      listed.file = "src/F" + std::to_string(file) + ".cpp";
      cases.push_back(listed);
    }
    ++file;
  }
  return cases;
}

// Of a long listing, v2 selects whole files by their tags, and a file cut
// by the batch (the rest of a batch after a crash) by its tag without the
// cases left out or, where fewer are in, by its tag and their names.
TEST(Catch2Batch, SelectsALongListingsFilesByTheirTags) {
  const auto cases = files_listing({600, 300, 300});
  const std::vector<std::string> kReporter = {"--reporter", "xml",     "--out",
                                              "out.xml",    "--order", "decl"};
  auto expected = kReporter;
  expected.insert(expected.end(), {"--filenames-as-tags", "[#f1]~[.],[#f2]~[.]"});
  EXPECT_EQ(catch2_v2_driver().batch_command({cases, 600, 600}, "out.xml").arguments, expected);
  expected = kReporter;
  expected.insert(expected.end(),
                  {"--filenames-as-tags", "[#f0]\"f0_598\",[#f0]\"f0_599\",[#f1]~[.]"});
  EXPECT_EQ(catch2_v2_driver().batch_command({cases, 598, 302}, "out.xml").arguments, expected);
  expected = kReporter;
  expected.insert(expected.end(), {"--filenames-as-tags", "[#f1]~[.]~\"f1_0\"~\"f1_1\",[#f2]~[.]"});
  EXPECT_EQ(catch2_v2_driver().batch_command({cases, 602, 598}, "out.xml").arguments, expected);
  // Names Catch2 takes for one, or a wildcard, exclude more than their case.
  for (const std::string name : {"F1_0", "f1_*"}) {
    auto alike = cases;
    alike[899].name = name;
    expected = kReporter;
    std::string spec;
    for (std::size_t i = 601; i < 900; ++i)
      spec += "[#f1]" + bridle::catch2_name_spec(alike[i].name) + ",";
    expected.insert(expected.end(), {"--filenames-as-tags", spec + "[#f2]~[.]"});
    EXPECT_EQ(catch2_v2_driver().batch_command({alike, 601, 599}, "out.xml").arguments, expected)
        << name;
  }
  // A listing v2 matches cheaply by names keeps them.
  const auto short_listing = files_listing({600, 300});
  expected = kReporter;
  expected.push_back("\"f1_0\"");
  EXPECT_EQ(catch2_v2_driver().batch_command({short_listing, 600, 1}, "out.xml").arguments,
            expected);
  // A file of no tag leaves the names.
  auto untagged = cases;
  untagged[700].file.clear();
  EXPECT_EQ(catch2_v2_driver().batch_command({untagged, 900, 300}, "out.xml").arguments.back(),
            "[#f2]~[.]");
  EXPECT_EQ(catch2_v2_driver().batch_command({untagged, 600, 300}, "out.xml").arguments.size(), 7u);
}

}  // namespace
