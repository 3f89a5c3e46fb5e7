#include "bridle/platform/temp_dir.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>

#include "bridle/platform/environment.hpp"
#include "bridle/platform/temp_file.hpp"

namespace fs = std::filesystem;

namespace {

TEST(TempDir, IsUniquePrivateAndRemovedWithItsContents) {
  // Copied out of the scope below, because the handle and its path are gone by the time of the
  // last check.
  fs::path kept;
  {
    auto first = bridle::platform::TempDir::create();
    auto second = bridle::platform::TempDir::create();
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
  auto created = bridle::platform::TempDir::create();
  ASSERT_TRUE(created);
  fs::path path = created->path();
  {
    bridle::platform::TempDir moved = std::move(*created);
    // `created` still exists but owns nothing, so the end of this scope is what removes the
    // directory.
    EXPECT_TRUE(fs::exists(path));
  }
  EXPECT_FALSE(fs::exists(path));
}

// A worker's journal and the files and directories named after it.
TEST(TempFile, IsUniquePrivateAndRemovedAsAreThoseNamedAfterIt) {
  fs::path kept;
  fs::path beside;
  {
    auto journal = bridle::platform::TempFile::create();
    auto other = bridle::platform::TempFile::create();
    ASSERT_TRUE(journal && other);
    EXPECT_NE(journal->path(), other->path());
    EXPECT_TRUE(fs::is_regular_file(journal->path()));
    EXPECT_EQ(fs::file_size(journal->path()), 0u);
#ifndef _WIN32
    EXPECT_EQ(fs::status(journal->path()).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write);
#endif
    fs::path board = journal->path();
    board += ".board";
    auto made = bridle::platform::TempFile::create_at(board);
    ASSERT_TRUE(made);
    // The name is taken now: nothing made later has it.
    EXPECT_FALSE(bridle::platform::TempFile::create_at(board));
    beside = journal->path();
    beside += ".work";
    auto work = bridle::platform::TempDir::create_at(beside);
    ASSERT_TRUE(work);
    EXPECT_FALSE(bridle::platform::TempDir::create_at(beside));
    std::ofstream(beside / "file") << "content";
    kept = journal->path();
  }
  EXPECT_FALSE(fs::exists(kept));
  EXPECT_FALSE(fs::exists(beside));
}

#ifndef _WIN32
// A link put where a file named after a journal will go is never followed:
// the file it points to keeps its bytes.
TEST(TempFile, ALinkInThePlaceOfANamedFileIsNotFollowed) {
  auto folder = bridle::platform::TempDir::create();
  ASSERT_TRUE(folder);
  const fs::path target = folder->path() / "target";
  std::ofstream(target) << "kept";
  const fs::path link = folder->path() / "journal.board";
  fs::create_symlink(target, link);
  EXPECT_FALSE(bridle::platform::TempFile::create_at(link));
  std::ifstream read(target);
  std::string bytes((std::istreambuf_iterator<char>(read)), std::istreambuf_iterator<char>());
  EXPECT_EQ(bytes, "kept");
}
#endif

// A test runner that names its own temporary folder cleans that up itself.
TEST(TempDir, GoesUnderTheTestRunnersFolderWhenOneIsNamed) {
  using bridle::platform::set_environment_variable;
  // Declared before `inside`, and so destroyed after it: the inner directory goes before the
  // folder around it.
  auto runner_folder = bridle::platform::TempDir::create();
  ASSERT_TRUE(runner_folder);
  set_environment_variable("TEST_TMPDIR", runner_folder->path().string());
  auto inside = bridle::platform::TempDir::create();
  // Comes before the assertion, so that a failed creation does not leave the variable set for
  // later tests.
  set_environment_variable("TEST_TMPDIR", std::nullopt);
  ASSERT_TRUE(inside);
  EXPECT_EQ(inside->path().parent_path(), runner_folder->path());
  auto outside = bridle::platform::TempDir::create();
  ASSERT_TRUE(outside);
  EXPECT_NE(outside->path().parent_path(), runner_folder->path());
}

#ifndef _WIN32
// A tree a child left locked, deep, and with a link out of it: everything in
// it goes, and nothing the link points to.
TEST(RemoveTree, LockedDeepTreeWithALinkOut) {
  auto outside = bridle::platform::TempDir::create();
  auto tree = bridle::platform::TempDir::create();
  ASSERT_TRUE(outside && tree);
  std::ofstream(outside->path() / "kept") << "outside";

  fs::path root = tree->path() / "root";
  fs::path deep = root / "deep";
  fs::create_directories(deep);
  // Each round lengthens `deep` by one level. A removal that held a descriptor per level would
  // need about 1500 at once, more than a common limit of 1024.
  for (int level = 0; level < 1500; ++level) fs::create_directory(deep /= "d");
  std::ofstream(deep / "file") << "deepest";
  fs::create_directories(root / "locked" / "inner");
  std::ofstream(root / "locked" / "inner" / "file") << "locked";
  fs::create_directory_symlink(outside->path(), root / "link");
  fs::create_symlink(outside->path() / "kept", root / "locked" / "file_link");
  // The inner folder is locked first, because once `locked` has no rights nothing below it can be
  // reached. For the same reason the files and links are made before this.
  fs::permissions(root / "locked" / "inner", fs::perms::owner_read | fs::perms::owner_exec);
  fs::permissions(root / "locked", fs::perms::none);

  bridle::platform::remove_tree(root);
  // Looks at the entry itself without following it, so even a dangling link left at `root` would
  // be noticed.
  EXPECT_FALSE(fs::exists(fs::symlink_status(root)));
  EXPECT_TRUE(fs::exists(outside->path() / "kept"));
}
#endif

// Windows refuses to delete a read-only file until it is made writable.
TEST(RemoveTree, ReadOnlyContents) {
  auto tree = bridle::platform::TempDir::create();
  ASSERT_TRUE(tree);
  fs::path root = tree->path() / "root";
  fs::create_directories(root / "inner");
  std::ofstream(root / "inner" / "file") << "x";
  // Taken away only after the content is written, since the file could not be opened for writing
  // afterwards.
  fs::permissions(root / "inner" / "file", fs::perms::owner_read);
  bridle::platform::remove_tree(root);
  EXPECT_FALSE(fs::exists(root));
}

TEST(RemoveTree, FileAndMissingPath) {
  auto tree = bridle::platform::TempDir::create();
  ASSERT_TRUE(tree);
  std::ofstream(tree->path() / "file") << "x";
  bridle::platform::remove_tree(tree->path() / "file");
  EXPECT_FALSE(fs::exists(tree->path() / "file"));
  // A missing path is no error, and the folder around it must stay.
  bridle::platform::remove_tree(tree->path() / "missing");
  EXPECT_TRUE(fs::is_directory(tree->path()));
}

}  // namespace
