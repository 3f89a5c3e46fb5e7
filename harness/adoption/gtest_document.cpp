#include "bridle/harness/adoption/gtest_document.hpp"

#include <algorithm>
#include <sstream>

namespace bridle::adoption {
namespace {

bool is_normalizable_whitespace(unsigned char c) { return c == '\t' || c == '\n' || c == '\r'; }

bool is_valid_xml_character(unsigned char c) { return is_normalizable_whitespace(c) || c >= 0x20; }

std::string hex_byte(unsigned char c) {
  constexpr std::string_view digits = "0123456789ABCDEF";
  return {digits[c >> 4], digits[c & 0xF]};
}

std::string without_invalid_xml(std::string_view text) {
  std::string kept;
  kept.reserve(text.size());
  for (char c : text) {
    if (is_valid_xml_character(static_cast<unsigned char>(c))) kept += c;
  }
  return kept;
}

/// What a part's message says before its stack trace.
std::string_view summary_of(std::string_view message) {
  return message.substr(0, message.find("\nStack trace:\n"));
}

bool failed(const DocumentTest& test) {
  return std::ranges::any_of(test.parts, [](const RecordedPart& part) {
    return part.kind == RecordedPart::Kind::failure;
  });
}

bool skipped(const DocumentTest& test) {
  return !failed(test) && std::ranges::any_of(test.parts, [](const RecordedPart& part) {
    return part.kind == RecordedPart::Kind::skip;
  });
}

struct Counts {
  std::size_t tests = 0;
  std::size_t failures = 0;
  std::size_t disabled = 0;
  std::size_t skipped = 0;
};

Counts counts_of(const DocumentSuite& suite) {
  Counts counts;
  for (const DocumentTest& test : suite.tests) {
    ++counts.tests;
    if (test.disabled) ++counts.disabled;
    if (!test.run) continue;
    if (failed(test)) ++counts.failures;
    if (skipped(test)) ++counts.skipped;
  }
  return counts;
}

Counts counts_of(const Document& document) {
  Counts counts;
  for (const DocumentSuite& suite : document.suites) {
    const Counts of_suite = counts_of(suite);
    counts.tests += of_suite.tests;
    counts.failures += of_suite.failures;
    counts.disabled += of_suite.disabled;
    counts.skipped += of_suite.skipped;
  }
  return counts;
}

std::string attribute(std::string_view name, std::string_view value) {
  return " " + std::string(name) + "=\"" + googletest_xml_escape(value, true) + "\"";
}

std::string attribute(std::string_view name, std::size_t value) {
  return attribute(name, std::to_string(value));
}

std::string status_of(const DocumentTest& test) { return test.run ? "run" : "notrun"; }

std::string result_of(const DocumentTest& test) {
  if (!test.run) return "suppressed";
  return skipped(test) ? "skipped" : "completed";
}

std::string xml_parts(const DocumentTest& test) {
  std::string elements;
  for (const RecordedPart& part : test.parts) {
    const std::string location = googletest_location(part);
    const std::string summary = location + "\n" + std::string(summary_of(part.message));
    const std::string detail = location + "\n" + part.message;
    const bool failure = part.kind == RecordedPart::Kind::failure;
    elements += failure ? "      <failure message=\"" : "      <skipped message=\"";
    elements += googletest_xml_escape(summary, true);
    elements += failure ? "\" type=\"\">" : "\">";
    elements += googletest_cdata(detail);
    elements += failure ? "</failure>\n" : "</skipped>\n";
  }
  return elements;
}

std::string xml_system_out(std::string_view output) {
  return "<system-out>" + googletest_cdata(output) + "</system-out>";
}

std::string xml_retries(const DocumentTest& test) {
  std::string elements;
  for (const DocumentRetry& retry : test.retries) {
    const std::string name = retry.flaky ? "flakyFailure" : "rerunFailure";
    elements += "      <" + name + attribute("message", retry.message) + " type=\"\">";
    elements += "<stackTrace>" + googletest_cdata(retry.text) + "</stackTrace>";
    if (!retry.output.empty()) elements += xml_system_out(retry.output);
    elements += "</" + name + ">\n";
  }
  return elements;
}

std::string xml_properties(const DocumentTest& test) {
  if (test.properties.empty()) return {};
  std::string elements = "      <properties>\n";
  for (const RecordedProperty& property : test.properties) {
    elements += "        <property" + attribute("name", property.key) +
                attribute("value", property.value) + "/>\n";
  }
  return elements + "      </properties>\n";
}

std::string xml_test(const DocumentTest& test, std::string_view suite_name) {
  std::string element = "    <testcase" + attribute("name", test.name);
  if (test.value_param) element += attribute("value_param", *test.value_param);
  if (test.type_param) element += attribute("type_param", *test.type_param);
  element += attribute("file", test.file) + attribute("line", std::to_string(test.line));
  element += attribute("status", status_of(test)) + attribute("result", result_of(test));
  element += attribute("time", googletest_seconds(test.elapsed_ms)) +
             attribute("timestamp", test.timestamp) + attribute("classname", suite_name);
  std::string children = xml_parts(test) + xml_retries(test) + xml_properties(test);
  if (!test.output.empty()) children += "      " + xml_system_out(test.output) + "\n";
  if (children.empty()) return element + " />\n";
  return element + ">\n" + children + "    </testcase>\n";
}

std::string xml_suite(const DocumentSuite& suite) {
  const Counts counts = counts_of(suite);
  std::string element = "  <testsuite" + attribute("name", suite.name) +
                        attribute("tests", counts.tests) + attribute("failures", counts.failures) +
                        attribute("disabled", counts.disabled) +
                        attribute("skipped", counts.skipped) + attribute("errors", "0") +
                        attribute("time", googletest_seconds(suite.elapsed_ms)) +
                        attribute("timestamp", suite.timestamp);
  // GoogleTest writes a suite's property as an attribute named by its key.
  for (const RecordedProperty& property : suite.properties) {
    element += " " + property.key + "=\"" + googletest_xml_escape(property.value, true) + "\"";
  }
  element += ">\n";
  for (const DocumentTest& test : suite.tests) element += xml_test(test, suite.name);
  return element + "  </testsuite>\n";
}

// GoogleTest's JSON gives the time of day its XML gives, without the
// milliseconds, followed by a "Z".
std::string rfc3339_of(std::string_view iso8601) {
  if (iso8601.size() < 19) return std::string(iso8601);
  return std::string(iso8601.substr(0, 19)) + "Z";
}

std::string json_key(std::string_view indent, std::string_view name, std::string_view value,
                     bool comma = true) {
  return std::string(indent) + "\"" + std::string(name) + "\": \"" + googletest_json_escape(value) +
         "\"" + (comma ? ",\n" : "");
}

std::string json_key(std::string_view indent, std::string_view name, std::int64_t value,
                     bool comma = true) {
  return std::string(indent) + "\"" + std::string(name) + "\": " + std::to_string(value) +
         (comma ? ",\n" : "");
}

/// Properties as GoogleTest writes them in JSON: keys of the object.
std::string json_properties(std::string_view indent,
                            const std::vector<RecordedProperty>& properties) {
  std::string keys;
  for (const RecordedProperty& property : properties) {
    keys += ",\n" + std::string(indent) + "\"" + property.key + "\": \"" +
            googletest_json_escape(property.value) + "\"";
  }
  return keys;
}

std::string json_seconds(std::int64_t ms) { return googletest_seconds(ms) + "s"; }

std::string json_test(const DocumentTest& test, std::string_view suite_name) {
  const std::string indent(10, ' ');
  std::string object = std::string(8, ' ') + "{\n" + json_key(indent, "name", test.name);
  if (test.value_param) object += json_key(indent, "value_param", *test.value_param);
  if (test.type_param) object += json_key(indent, "type_param", *test.type_param);
  object += json_key(indent, "file", test.file) + json_key(indent, "line", test.line, false);
  object += ",\n";
  std::string result = result_of(test);
  std::ranges::transform(result, result.begin(), [](char c) { return c - 'a' + 'A'; });
  object += json_key(indent, "status", test.run ? "RUN" : "NOTRUN") +
            json_key(indent, "result", result) +
            json_key(indent, "timestamp", rfc3339_of(test.timestamp)) +
            json_key(indent, "time", json_seconds(test.elapsed_ms)) +
            json_key(indent, "classname", suite_name, false);
  object += json_properties(indent, test.properties);
  int failures = 0;
  for (const RecordedPart& part : test.parts) {
    if (part.kind != RecordedPart::Kind::failure) continue;
    object += ",\n";
    if (++failures == 1) object += indent + "\"failures\": [\n";
    object += indent + "  {\n" + indent + "    \"failure\": \"" +
              googletest_json_escape(googletest_location(part) + "\n" + part.message) + "\",\n" +
              indent + "    \"type\": \"\"\n" + indent + "  }";
  }
  if (failures > 0) object += "\n" + indent + "]";
  return object + "\n" + std::string(8, ' ') + "}";
}

std::string json_suite(const DocumentSuite& suite) {
  const std::string indent(6, ' ');
  const Counts counts = counts_of(suite);
  std::string object = "    {\n" + json_key(indent, "name", suite.name) +
                       json_key(indent, "tests", static_cast<std::int64_t>(counts.tests)) +
                       json_key(indent, "failures", static_cast<std::int64_t>(counts.failures)) +
                       json_key(indent, "disabled", static_cast<std::int64_t>(counts.disabled)) +
                       json_key(indent, "errors", 0) +
                       json_key(indent, "timestamp", rfc3339_of(suite.timestamp)) +
                       json_key(indent, "time", json_seconds(suite.elapsed_ms), false) +
                       json_properties(indent, suite.properties) + ",\n";
  object += indent + "\"testsuite\": [\n";
  for (std::size_t i = 0; i < suite.tests.size(); ++i) {
    if (i > 0) object += ",\n";
    object += json_test(suite.tests[i], suite.name);
  }
  return object + "\n" + indent + "]\n    }";
}

}  // namespace

std::string googletest_xml_escape(std::string_view text, bool is_attribute) {
  std::string escaped;
  escaped.reserve(text.size());
  for (char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    switch (c) {
      case '<':
        escaped += "&lt;";
        break;
      case '>':
        escaped += "&gt;";
        break;
      case '&':
        escaped += "&amp;";
        break;
      case '\'':
        escaped += is_attribute ? "&apos;" : "'";
        break;
      case '"':
        escaped += is_attribute ? "&quot;" : "\"";
        break;
      default:
        if (!is_valid_xml_character(byte)) break;
        if (is_attribute && is_normalizable_whitespace(byte)) {
          escaped += "&#x" + hex_byte(byte) + ";";
        } else {
          escaped += c;
        }
    }
  }
  return escaped;
}

std::string googletest_cdata(std::string_view text) {
  const std::string kept = without_invalid_xml(text);
  // GoogleTest writes the section from a C string: it ends at a zero byte,
  // which the forbidden characters already dropped.
  std::string_view rest = kept;
  std::string section = "<![CDATA[";
  for (std::size_t end; (end = rest.find("]]>")) != std::string_view::npos;) {
    section += rest.substr(0, end);
    section += "]]>]]&gt;<![CDATA[";
    rest.remove_prefix(end + 3);
  }
  return section + std::string(rest) + "]]>";
}

std::string googletest_json_escape(std::string_view text) {
  std::string escaped;
  escaped.reserve(text.size());
  for (char c : text) {
    switch (c) {
      case '\\':
      case '"':
      case '/':
        escaped += '\\';
        escaped += c;
        break;
      case '\b':
        escaped += "\\b";
        break;
      case '\t':
        escaped += "\\t";
        break;
      case '\n':
        escaped += "\\n";
        break;
      case '\f':
        escaped += "\\f";
        break;
      case '\r':
        escaped += "\\r";
        break;
      default:
        // GoogleTest compares a plain char, signed where GoogleTest is
        // built for x86: a byte of a UTF-8 sequence is escaped as though it
        // were a character of its own.
        if (static_cast<signed char>(c) < ' ') {
          escaped += "\\u00" + hex_byte(static_cast<unsigned char>(c));
        } else {
          escaped += c;
        }
    }
  }
  return escaped;
}

std::string googletest_seconds(std::int64_t ms) {
  std::ostringstream text;
  text << static_cast<double>(ms) * 1e-3;
  return text.str();
}

std::string googletest_location(const RecordedPart& part) {
  if (!part.file) return "unknown file";
  if (part.line < 0) return *part.file;
  return *part.file + ":" + std::to_string(part.line);
}

std::string googletest_xml(const Document& document) {
  const Counts counts = counts_of(document);
  std::string text = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<testsuites";
  text += attribute("tests", counts.tests) + attribute("failures", counts.failures) +
          attribute("disabled", counts.disabled) + attribute("errors", "0") +
          attribute("time", googletest_seconds(document.elapsed_ms)) +
          attribute("timestamp", document.timestamp);
  if (document.random_seed) text += attribute("random_seed", std::to_string(*document.random_seed));
  text += attribute("name", "AllTests") + ">\n";
  for (const DocumentSuite& suite : document.suites) text += xml_suite(suite);
  return text + "</testsuites>\n";
}

std::string googletest_json(const Document& document) {
  const std::string indent(2, ' ');
  const Counts counts = counts_of(document);
  std::string text = "{\n" + json_key(indent, "tests", static_cast<std::int64_t>(counts.tests)) +
                     json_key(indent, "failures", static_cast<std::int64_t>(counts.failures)) +
                     json_key(indent, "disabled", static_cast<std::int64_t>(counts.disabled)) +
                     json_key(indent, "errors", 0);
  if (document.random_seed) text += json_key(indent, "random_seed", *document.random_seed);
  text += json_key(indent, "timestamp", rfc3339_of(document.timestamp)) +
          json_key(indent, "time", json_seconds(document.elapsed_ms), false) + ",\n";
  text += json_key(indent, "name", "AllTests") + indent + "\"testsuites\": [\n";
  for (std::size_t i = 0; i < document.suites.size(); ++i) {
    if (i > 0) text += ",\n";
    text += json_suite(document.suites[i]);
  }
  return text + "\n" + indent + "]\n}\n";
}

}  // namespace bridle::adoption
