// The CDATA wrapper: the wrapped bytes inside an element are well-formed XML,
// and libxml2 reads back the decoded input with the forbidden characters
// replaced and each carriage return seen as a line feed (XML's line-end
// normalisation; line feeds themselves travel as character references).
#include <libxml/parser.h>
#include <libxml/tree.h>

#include <algorithm>
#include <cstdlib>
#include <string>

#include "bridle/harness/formats/xml_text.hpp"
#include "bridle/harness/text/utf8.hpp"
#include "fuzz/fuzz_input.hpp"

namespace {

void silence_libxml(void*, const char*, ...) {}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  xmlSetGenericErrorFunc(nullptr, silence_libxml);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view bytes = fuzz::bytes_of(data, size);
  std::string document = "<a>" + bridle::cdata_wrap(bytes) + "</a>";
  xmlDocPtr parsed = xmlReadMemory(document.data(), static_cast<int>(document.size()), nullptr,
                                   "UTF-8", XML_PARSE_NONET | XML_PARSE_HUGE);
  if (parsed == nullptr) std::abort();
  xmlChar* content = xmlNodeGetContent(xmlDocGetRootElement(parsed));
  std::string read_back = content != nullptr ? reinterpret_cast<const char*>(content) : "";
  xmlFree(content);
  xmlFreeDoc(parsed);

  std::string expected = bridle::replace_xml_forbidden(bridle::decode_utf8_lossy(bytes));
  std::ranges::replace(expected, '\r', '\n');
  if (read_back != expected) std::abort();
  return 0;
}
