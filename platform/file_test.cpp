/*
 * Tests the output file and the file copy on real files in a temporary directory, reading results
 * back in binary so that each byte counts.
 */
#include "bridle/platform/file.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "bridle/platform/temp_dir.hpp"

namespace fs = std::filesystem;

namespace {

std::string read(const fs::path& path) {
  std::ifstream file(path, std::ios::binary);
  std::stringstream text;
  text << file.rdbuf();
  return text.str();
}

TEST(OutputFile, CreatesOrEmptiesAndWritesEveryByte) {
  auto dir = bridle::platform::TempDir::create();
  ASSERT_TRUE(dir);
  auto path = dir->path() / "out.log";
  std::ofstream(path) << "old content that must go";
  {
    auto file = bridle::platform::OutputFile::create(path);
    ASSERT_TRUE(file);
    // The explicit length keeps the zero byte; a plain literal would end at it, after one
    // character.
    ASSERT_TRUE(file->write(std::string("a\0b\n", 4)));
  }
  // Read only after the block above has closed the file.
  EXPECT_EQ(read(path), std::string("a\0b\n", 4));
  // Creating a file does not create its parent directory.
  EXPECT_FALSE(bridle::platform::OutputFile::create(dir->path() / "missing" / "x"));
}

TEST(CopyFile, CopiesContentAndPermissionsReplacingTheDestination) {
  auto dir = bridle::platform::TempDir::create();
  ASSERT_TRUE(dir);
  auto source = dir->path() / "zem.exe";
  // More than one 64 KiB chunk of the POSIX copy: three full ones make 196,608 bytes, leaving
  // 3,392.
  std::string content(200'000, 'z');
  std::ofstream(source, std::ios::binary) << content;
  fs::permissions(source, fs::perms::owner_all);
  auto copy = dir->path() / "copy.exe";
  std::ofstream(copy) << "stale";
  ASSERT_TRUE(bridle::platform::copy_file(source, copy));
  EXPECT_EQ(read(copy), content);
#ifndef _WIN32
  EXPECT_EQ(fs::status(copy).permissions() & fs::perms::all, fs::perms::owner_all);
#endif
  EXPECT_FALSE(bridle::platform::copy_file(dir->path() / "missing.exe", copy));
}

}  // namespace
