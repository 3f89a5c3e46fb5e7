// The `bridle` program: commands that run test programs from outside.
#include <cstdio>
#include <string>
#include <vector>

#include "bridle/platform/process.hpp"
#include "runner/run_command.hpp"

int main(int argc, char** argv) {
  const auto arguments = bridle::platform::process_arguments(argc, argv);
  if (arguments.size() < 2 || arguments[1] != "run") {
    std::fputs(
        "error: usage: bridle run [PROGRAM...] [--ctest BUILD_DIR [--ctest-command CTEST]] "
        "[--test-threads N]\n",
        stderr);
    return 101;
  }
  return bridle::runner::run_command(std::span{arguments}.subspan(2));
}
