// GoogleTest's own run of a suite, in a child forked once as the run
// starts, with the parent only waiting for it. With BENCH_FORK_DIRECTORIES
// set, the parent also makes a working directory and a temporary folder for
// the child, which the child enters and removes as it ends, as each worker
// of a pool has them.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "bench/forked_once.hpp"

namespace {

struct ChildDirectories {
  std::string work;
  std::string temporary;
};

ChildDirectories make_directories() {
  const char* base = std::getenv("TMPDIR");
  std::string work =
      std::string(base != nullptr && *base != '\0' ? base : "/tmp") + "/forked-gtest-XXXXXX";
  if (::mkdtemp(work.data()) == nullptr) std::exit(2);
  std::string temporary = work + ".tmp";
  if (::mkdir(temporary.c_str(), 0700) != 0) std::exit(2);
  return {work, temporary};
}

int run_in(const ChildDirectories& directories) {
  if (::chdir(directories.work.c_str()) != 0) return 2;
  ::setenv("TEST_TMPDIR", directories.temporary.c_str(), 1);
  const int status = RUN_ALL_TESTS();
  ::rmdir(directories.temporary.c_str());
  if (::chdir("/") != 0) return 2;
  ::rmdir(directories.work.c_str());
  return status;
}

}  // namespace

int main(int argc, char** argv) {
  testing::InitGoogleTest(&argc, argv);
  if (std::getenv("BENCH_FORK_DIRECTORIES") == nullptr) {
    return bench::run_forked_once([] { return RUN_ALL_TESTS(); });
  }
  const ChildDirectories directories = make_directories();
  return bench::run_forked_once([&] { return run_in(directories); });
}
