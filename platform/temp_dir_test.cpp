#include "platform/temp_dir.hpp"

#include <gtest/gtest.h>

#include <fstream>

namespace fs = std::filesystem;

namespace {

TEST(TempDir, IsUniquePrivateAndRemovedWithItsContents) {
  fs::path kept;
  {
    auto first = platform::TempDir::create();
    auto second = platform::TempDir::create();
    ASSERT_TRUE(first && second);
    EXPECT_NE(first->path(), second->path());
    EXPECT_TRUE(fs::is_directory(first->path()));
#ifndef _WIN32
    EXPECT_EQ(fs::status(first->path()).permissions() & fs::perms::all, fs::perms::owner_all);
#endif
    fs::create_directories(first->path() / "a" / "b");
    std::ofstream(first->path() / "a" / "b" / "file") << "content";
    kept = first->path();
  }
  EXPECT_FALSE(fs::exists(kept));
}

TEST(TempDir, MovedHandleOwnsTheDirectory) {
  auto created = platform::TempDir::create();
  ASSERT_TRUE(created);
  fs::path path = created->path();
  {
    platform::TempDir moved = std::move(*created);
    EXPECT_TRUE(fs::exists(path));
  }
  EXPECT_FALSE(fs::exists(path));
}

}  // namespace
