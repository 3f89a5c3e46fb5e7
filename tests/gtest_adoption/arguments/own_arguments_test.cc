// A suite whose main reads arguments of its own after InitGoogleMock, as
// programs with their own flags do (a log folder as glog's -log_dir=DIR, a
// data word): it writes what InitGoogleMock left in argv to the file
// ARGUMENTS_FILE names, and a death test needs the log folder.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

namespace {

std::string log_dir = "unset";

TEST(Arguments, Pass) { SUCCEED(); }

TEST(Arguments, AlsoPass) { EXPECT_EQ(1 + 1, 2); }

// The child is the program started again: it has the log folder only if
// its main was given the arguments the program was.
TEST(ArgumentsDeathTest, TheChildHasTheProgramsArguments) {
  EXPECT_EXIT(
      {
        std::fprintf(stderr, "log_dir=%s\n", log_dir.c_str());
        std::exit(log_dir == "unset" ? 2 : 0);
      },
      testing::ExitedWithCode(log_dir == "unset" ? 2 : 0), "log_dir=" + log_dir + "\n");
}

void write_arguments(int argc, char** argv) {
  const char* path = std::getenv("ARGUMENTS_FILE");
  if (path == nullptr) return;
  std::FILE* file = std::fopen(path, "w");
  if (file == nullptr) return;
  for (int i = 1; i < argc; ++i) std::fprintf(file, "%s\n", argv[i]);
  std::fclose(file);
}

}  // namespace

int main(int argc, char** argv) {
  testing::InitGoogleMock(&argc, argv);
  // As under the adoption, where a death test always starts the program
  // again: the child must read its arguments as the program did.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  write_arguments(argc, argv);
  for (int i = 1; i < argc; ++i) {
    const std::string_view argument = argv[i];
    if (argument.starts_with("-log_dir=")) log_dir = argument.substr(9);
  }
  return RUN_ALL_TESTS();
}
