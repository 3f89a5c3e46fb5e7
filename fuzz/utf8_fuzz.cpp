// The lossy UTF-8 decoder: its output is always valid UTF-8, valid input
// passes unchanged, and its three entry points agree.
#include <cstdlib>
#include <string>

#include "bridle/harness/text/utf8.hpp"
#include "fuzz/fuzz_input.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view bytes = fuzz::bytes_of(data, size);
  std::string text = bridle::decode_utf8_lossy(bytes);
  if (!bridle::is_valid_utf8(text)) std::abort();
  if (bridle::is_valid_utf8(bytes) && text != bytes) std::abort();

  if (bridle::decode_utf8_lossy(std::string(bytes)) != text) std::abort();
  std::string appended = "prefix";
  bridle::append_utf8_lossy(appended, bytes);
  if (appended != "prefix" + text) std::abort();
  return 0;
}
