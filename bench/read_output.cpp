// Reads BENCH_READ_BYTES bytes (1 GiB when unset) of a child's standard output
// through the process layer and decodes them as the checks do, for the
// benchmark report, which measures this process's time and peak memory.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "bridle/harness/text/utf8.hpp"
#include "bridle/platform/process.hpp"

int main() {
  const char* bytes = std::getenv("BENCH_READ_BYTES");
  std::string count = bytes != nullptr ? bytes : "1073741824";
  auto ran = bridle::platform::run_process({"/usr/bin/head", {"-c", count, "/dev/zero"}, {}});
  if (!ran) {
    std::fprintf(stderr, "%s\n", ran.error().message().c_str());
    return 1;
  }
  std::string text = bridle::decode_utf8_lossy(std::move(ran->standard_output));
  return text.size() == std::stoull(count) ? 0 : 2;
}
