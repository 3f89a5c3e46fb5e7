#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "bridle/harness/drivers/framework_driver.hpp"
#include "bridle/harness/drivers/xml_stream.hpp"

namespace bridle {

/// How a framework's XML reporter writes a case: the rules that set doctest's
/// reporter apart from Catch2's, each a plain function of one element.
struct XmlReporterShape {
  /// The element that holds one case, its name in the `name` attribute.
  std::string_view case_element;
  /// Whether a case element stands for a case the run left out (doctest
  /// writes one for every case its filters or range did not select).
  bool (*left_out)(const XmlEvent& case_start) = nullptr;
  /// Whether an element inside a case is a failing assertion or message,
  /// whose position and text go into the failure text.
  bool (*is_failure)(const XmlEvent& element) = nullptr;
  /// Whether an element inside a case is a skip's message.
  bool (*is_skip)(const XmlEvent& element) = nullptr;
  /// The case's verdict, when the element gives it.
  std::optional<CaseVerdict> (*verdict_of)(const XmlEvent& element) = nullptr;
};

/// A reporter reader for an XML reporter of that shape. A case ends when its
/// element closes; the verdict is the last one an element inside it gave,
/// failed when it gave none, as a case whose writer stopped mid-way did.
std::unique_ptr<ReporterReader> make_xml_case_reader(const XmlReporterShape& shape);

/// The value of an attribute as a line number; 0 when it is none.
unsigned line_number(std::string_view text);

/// The text with white space trimmed off both ends.
std::string_view trimmed(std::string_view text);

}  // namespace bridle
