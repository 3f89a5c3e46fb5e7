// Argument vectors from arbitrary bytes through the option reader and the
// command-line parser: whatever comes in, the parser answers with settings,
// help or an error, and never crashes.
#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>

#include "bridle/harness/settings/command_line.hpp"
#include "fuzz/fuzz_input.hpp"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  // Help texts and warnings would flood the fuzzer's own output.
  int null = ::open("/dev/null", O_WRONLY);
  ::dup2(null, STDOUT_FILENO);
  ::close(null);
  // The gated options are reachable too.
  ::setenv("HARNESS_DEV_BUILD", "1", 1);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  auto arguments = fuzz::argument_vector(fuzz::bytes_of(data, size));
  auto outcome = bridle::parse_command_line(arguments);
  if (auto* error = std::get_if<bridle::CommandLineError>(&outcome)) {
    if (error->message.empty()) std::abort();
  }
  return 0;
}
