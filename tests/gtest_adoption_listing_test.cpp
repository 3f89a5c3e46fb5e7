// --gtest_list_tests in an adopted program: the listing byte for byte the
// native build's, long type and value parameters cut as GoogleTest cuts
// them, and with --gtest_output GoogleTest's listing document, each test
// with its file and line, as editors' test explorers read it.
#include <gtest/gtest.h>

#include <filesystem>
#include <random>
#include <regex>
#include <string>
#include <vector>

#include "tests/program_run.hpp"

namespace {

using end_to_end::Environment;
using end_to_end::file_text;
using end_to_end::run_program_as_is;

/// A directory of this test's own, removed at its end.
class Scratch {
 public:
  Scratch() {
    std::random_device random;
    path_ = std::filesystem::temp_directory_path() /
            ("listing-" + std::to_string(random()) + std::to_string(random()));
    std::filesystem::create_directories(path_);
  }
  ~Scratch() { std::filesystem::remove_all(path_); }
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

/// Without GoogleTest's main's first line, and with the addresses that
/// sample 7's parameters print made constant.
std::string comparable(std::string text) {
  const std::string banner = "Running main() from ./googletest/src/gtest_main.cc\n";
  if (text.starts_with(banner)) text.erase(0, banner.size());
  return std::regex_replace(text, std::regex("0x[0-9a-f]+"), "ADDRESS");
}

struct Listed {
  int status = -1;
  std::string out;
  std::string document;
};

Listed listing_of(const std::string& program, std::vector<std::string> arguments,
                  const Environment& environment, const std::filesystem::path& document) {
  arguments.insert(arguments.begin(), "--gtest_list_tests");
  auto run = run_program_as_is(program, std::move(arguments), environment);
  Listed listed{run.exit_code, comparable(run.out), comparable(file_text(document))};
  std::filesystem::remove(document);
  return listed;
}

const std::pair<const char*, const char*> kPrograms[] = {
    {NATIVE_SAMPLES_PATH, ADOPTED_SAMPLES_PATH},
    {NATIVE_DOCUMENTS_PATH, ADOPTED_DOCUMENTS_PATH},
    {NATIVE_LISTING_PATH, ADOPTED_LISTING_PATH},
};

// The printed listing and both documents, whole and filtered, in a shard
// (which the documents report and the printed listing does not) and with
// disabled tests counted in the shards: the native build's bytes.
TEST(AdoptedListing, ListingAndDocumentsAreTheNativeBytes) {
  Scratch scratch;
  const std::pair<std::vector<std::string>, Environment> rows[] = {
      {{}, {}},
      {{"--gtest_filter=*Prime*:Typed*:*Valued*:Drawings*:-*/1*"}, {}},
      {{}, {{"GTEST_TOTAL_SHARDS", "3"}, {"GTEST_SHARD_INDEX", "1"}}},
      {{"--gtest_also_run_disabled_tests"},
       {{"GTEST_TOTAL_SHARDS", "2"}, {"GTEST_SHARD_INDEX", "0"}}},
  };
  for (const auto& [native, adopted] : kPrograms) {
    for (const auto& [arguments, environment] : rows) {
      for (const char* format : {"xml", "json"}) {
        const auto document = scratch.path() / (std::string("listing.") + format);
        std::vector<std::string> given = arguments;
        given.push_back(std::string("--gtest_output=") + format + ":" + document.string());
        const Listed expected = listing_of(native, given, environment, document);
        const Listed seen = listing_of(adopted, given, environment, document);
        const std::string row = std::string(adopted) + " " + format +
                                (arguments.empty() ? "" : " " + arguments[0]) +
                                (environment.empty() ? "" : " in a shard");
        ASSERT_EQ(expected.status, 0) << row;
        ASSERT_GT(expected.document.size(), 300u) << row;
        EXPECT_EQ(seen.status, 0) << row;
        EXPECT_EQ(seen.out, expected.out) << row;
        EXPECT_EQ(seen.document, expected.document) << row;
      }
    }
  }
}

// The listing's parameters are cut where they pass 250 characters: the
// adopted listing holds the native build's cuts, line ends written `\n`.
TEST(AdoptedListing, LongParametersAreCutAsGoogleTestCutsThem) {
  const auto native = run_program_as_is(NATIVE_LISTING_PATH, {"--gtest_list_tests"});
  const auto adopted = run_program_as_is(ADOPTED_LISTING_PATH, {"--gtest_list_tests"});
  const std::string cut_type = "Typed/1.  # TypeParam = std::tuple<std::map<";
  ASSERT_NE(native.out.find(cut_type), std::string::npos) << native.out;
  const std::string cut_value = "  IsText/2  # GetParam() = \"" + std::string(249, 'v') + "...\n";
  ASSERT_NE(native.out.find(cut_value), std::string::npos) << native.out;
  EXPECT_EQ(comparable(adopted.out), comparable(native.out));
  EXPECT_NE(adopted.out.find(cut_value), std::string::npos);
  EXPECT_NE(adopted.out.find("#\\n#"), std::string::npos);
}

}  // namespace
