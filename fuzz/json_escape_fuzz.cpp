// The JSON string escaper: the escaped text, between quotes, parses back with
// a real JSON parser to exactly the decoded input.
#include <cstdlib>
#include <nlohmann/json.hpp>

#include "bridle/harness/text/json_escape.hpp"
#include "bridle/harness/text/utf8.hpp"
#include "fuzz/fuzz_input.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string text = bridle::decode_utf8_lossy(fuzz::bytes_of(data, size));
  std::string document = "\"" + bridle::json_escape(text) + "\"";
  auto parsed = nlohmann::json::parse(document, nullptr, false);
  if (parsed.is_discarded() || !parsed.is_string()) std::abort();
  if (parsed.get_ref<const std::string&>() != text) std::abort();
  return 0;
}
