#pragma once

#include <libxml/parser.h>

#include <string>

namespace end_to_end {

/// A parsed XML document that frees itself.
struct XmlDocument {
  explicit XmlDocument(const std::string& text);
  ~XmlDocument();
  XmlDocument(const XmlDocument&) = delete;
  XmlDocument& operator=(const XmlDocument&) = delete;

  /// The string value of an XPath expression.
  std::string text_of(const std::string& xpath) const;

  xmlDocPtr document;
};

/// Whether the document is valid against a schema of the test data's
/// `junit` folder, such as "jenkins-xunit-junit-10.xsd".
bool validates(const XmlDocument& document, const std::string& schema_file);

}  // namespace end_to_end
