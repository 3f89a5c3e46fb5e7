// Arbitrary bytes parsed as JSON, then the install-path lookup over whatever
// value came out: it answers for every shape without throwing.
#include <nlohmann/json.hpp>

#include "fuzz/fuzz_input.hpp"
#include "handoff/handoff.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  auto manifest = nlohmann::json::parse(fuzz::bytes_of(data, size), nullptr, false);
  if (manifest.is_discarded()) return 0;
  auto path = handoff::extract_install_path(manifest);
  // A found path views the manifest's own storage: reading it all lets the
  // address sanitizer see a view that points anywhere else.
  if (path) {
    volatile std::size_t sum = 0;
    for (char c : *path) sum = sum + static_cast<unsigned char>(c);
  }
  return 0;
}
