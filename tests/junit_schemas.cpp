/*
 * Parses XML text with libxml2 into one tree, which the XPath lookups and the schema validation
 * then read.
 */
#include "tests/junit_schemas.hpp"

#include <libxml/xmlschemas.h>
#include <libxml/xpath.h>

namespace end_to_end {

// Text that is not well-formed leaves `document` null instead of throwing.
XmlDocument::XmlDocument(const std::string& text)
    : document(xmlReadMemory(text.data(), static_cast<int>(text.size()), "report.xml", nullptr,
                             XML_PARSE_NONET)) {}

XmlDocument::~XmlDocument() { xmlFreeDoc(document); }

std::string XmlDocument::text_of(const std::string& xpath) const {
  xmlXPathContextPtr context = xmlXPathNewContext(document);
  // `string()` reduces a node set to its first node's text: `//a/@b` gives one value, and no match
  // gives "".
  xmlXPathObjectPtr result = xmlXPathEvalExpression(
      reinterpret_cast<const xmlChar*>(("string(" + xpath + ")").c_str()), context);
  std::string text =
      result && result->stringval ? reinterpret_cast<const char*>(result->stringval) : "";
  xmlXPathFreeObject(result);
  xmlXPathFreeContext(context);
  return text;
}

bool validates(const XmlDocument& document, const std::string& schema_file) {
  std::string path = std::string(TESTDATA_DIR) + "/junit/" + schema_file;
  xmlSchemaParserCtxtPtr parser = xmlSchemaNewParserCtxt(path.c_str());
  xmlSchemaPtr schema = xmlSchemaParse(parser);
  xmlSchemaValidCtxtPtr validator = xmlSchemaNewValidCtxt(schema);
  // Zero means valid, a positive code invalid and -1 an error, so a schema that fails to load
  // makes the answer false.
  int result = schema ? xmlSchemaValidateDoc(validator, document.document) : -1;
  xmlSchemaFreeValidCtxt(validator);
  xmlSchemaFree(schema);
  xmlSchemaFreeParserCtxt(parser);
  return result == 0;
}

}  // namespace end_to_end
