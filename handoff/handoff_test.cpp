#include "handoff/handoff.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <nlohmann/json.hpp>

#include "platform/temp_dir.hpp"

namespace fs = std::filesystem;

namespace {

std::optional<std::string> lookup(std::string_view text) {
  auto manifest = nlohmann::json::parse(text);
  auto found = handoff::extract_install_path(manifest);
  return found ? std::optional<std::string>(*found) : std::nullopt;
}

// Every shape the lookup cannot follow gives absent; the first entry wins.
TEST(ExtractInstallPath, FollowsOnlyTheExpectedShape) {
  struct Case {
    std::string_view manifest;
    std::optional<std::string> expected;
  };
  const Case cases[] = {
      {R"({"version":2,"plugins":{"pexa@dorlin":[{"installPath":"/path/to/pexa","version":"1.8.5"}]}})",
       "/path/to/pexa"},
      {R"({"plugins":{"pexa@dorlin":[{"installPath":"/first"},{"installPath":"/second"}]}})",
       "/first"},
      {R"({"plugins":{"pexa@dorlin":[{"installPath":"C:\\Temp\\abc"}]}})", "C:\\Temp\\abc"},
      {R"({"version":2,"plugins":{"other@mp":[{"installPath":"/x"}]}})", std::nullopt},
      {R"({"plugins":{"pexa@dorlin":[]}})", std::nullopt},
      {R"({"plugins":{"pexa@dorlin":{"installPath":"/x"}}})", std::nullopt},
      {R"({"plugins":{"pexa@dorlin":["/x"]}})", std::nullopt},
      {R"({"plugins":{"pexa@dorlin":[{"version":"1"}]}})", std::nullopt},
      {R"({"plugins":{"pexa@dorlin":[{"installPath":5}]}})", std::nullopt},
      {R"({"plugins":{"pexa@dorlin":[{"installPath":null}]}})", std::nullopt},
      {R"({"plugins":{"pexa@dorlin":[{"installPath":["/x"]}]}})", std::nullopt},
      {R"({"plugins":[{"pexa@dorlin":[]}]})", std::nullopt},
      {R"({"version":2})", std::nullopt},
      {R"([{"plugins":{}}])", std::nullopt},
      {R"("plugins")", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(lookup(c.manifest), c.expected) << c.manifest;
}

TEST(ExtractInstallPath, RefersIntoTheManifestValue) {
  auto manifest = nlohmann::json::parse(R"({"plugins":{"pexa@dorlin":[{"installPath":"/p"}]}})");
  auto found = handoff::extract_install_path(manifest);
  ASSERT_TRUE(found);
  EXPECT_EQ(
      found->data(),
      manifest["plugins"]["pexa@dorlin"][0]["installPath"].get_ref<const std::string&>().data());
}

// Windows-style paths: equal spellings are the same file without touching the
// file system; different missing files are not.
TEST(IsSameFile, DriveLetterPaths) {
  EXPECT_TRUE(handoff::is_same_file("C:\\build\\debug\\zem.exe", "C:\\build\\debug\\zem.exe"));
  EXPECT_FALSE(handoff::is_same_file("C:\\nonexistent\\a\\zem.exe", "C:\\nonexistent\\b\\zem.exe"));
}

TEST(IsSameFile, LiteralAndResolvedComparison) {
  auto dir = platform::TempDir::create();
  ASSERT_TRUE(dir);
  fs::path file = dir->path() / "zem.exe";
  std::ofstream(file) << "x";
  fs::path other = dir->path() / "other.exe";
  std::ofstream(other) << "x";
  fs::path dotted = dir->path() / "." / "zem.exe";

  EXPECT_TRUE(handoff::is_same_file("/some/path/zem.exe", "/some/path/zem.exe"));
  EXPECT_FALSE(handoff::is_same_file("/nonexistent/a/zem.exe", "/nonexistent/b/zem.exe"));
  EXPECT_TRUE(handoff::is_same_file(file, dotted));
  fs::path working_directory = fs::current_path();
  fs::current_path(dir->path());
  EXPECT_TRUE(handoff::is_same_file("zem.exe", file));
  EXPECT_TRUE(handoff::is_same_file(fs::path("..") / dir->path().filename() / "zem.exe", file));
  fs::current_path(working_directory);
  EXPECT_FALSE(handoff::is_same_file(file, other));
  EXPECT_FALSE(handoff::is_same_file(file, dir->path() / "missing.exe"));

  fs::path link = dir->path() / "link.exe";
  std::error_code no_links;
  fs::create_symlink(file, link, no_links);
  if (!no_links) {
    EXPECT_TRUE(handoff::is_same_file(link, file));
  }
}

}  // namespace
