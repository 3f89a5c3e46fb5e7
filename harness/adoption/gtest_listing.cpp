#include "bridle/harness/adoption/gtest_listing.hpp"

#include "bridle/harness/adoption/gtest_document.hpp"

namespace bridle::adoption {
namespace {

// GoogleTest's ListTestsMatchingFilter prints at most this many characters
// of a parameter.
constexpr std::size_t kMaxParameterLength = 250;

std::string xml_attribute(std::string_view name, std::string_view value) {
  return " " + std::string(name) + "=\"" + googletest_xml_escape(value, true) + "\"";
}

std::string json_key(std::string_view indent, std::string_view name, std::string_view value) {
  return std::string(indent) + "\"" + std::string(name) + "\": \"" + googletest_json_escape(value) +
         "\"";
}

std::string json_key(std::string_view indent, std::string_view name, std::size_t value) {
  return std::string(indent) + "\"" + std::string(name) + "\": " + std::to_string(value);
}

std::size_t total_tests(std::span<const ListedSuite> suites) {
  std::size_t total = 0;
  for (const ListedSuite& suite : suites) total += suite.tests.size();
  return total;
}

std::size_t reportable_tests(const ListedSuite& suite) {
  std::size_t reportable = 0;
  for (const ListedTest& test : suite.tests) reportable += test.reportable ? 1 : 0;
  return reportable;
}

std::string xml_test(const ListedTest& test) {
  std::string element = "    <testcase" + xml_attribute("name", test.name);
  if (test.value_param) element += xml_attribute("value_param", *test.value_param);
  if (test.type_param) element += xml_attribute("type_param", *test.type_param);
  element += xml_attribute("file", test.file);
  element += xml_attribute("line", std::to_string(test.line));
  return element + " />\n";
}

std::string json_test(const ListedTest& test) {
  constexpr std::string_view kIndent = "          ";
  std::string object = "        {\n" + json_key(kIndent, "name", test.name) + ",\n";
  if (test.value_param) object += json_key(kIndent, "value_param", *test.value_param) + ",\n";
  if (test.type_param) object += json_key(kIndent, "type_param", *test.type_param) + ",\n";
  object += json_key(kIndent, "file", test.file) + ",\n";
  object += json_key(kIndent, "line", static_cast<std::size_t>(test.line));
  return object + "\n        }";
}

std::string json_suite(const ListedSuite& suite) {
  constexpr std::string_view kIndent = "      ";
  std::string object = "    {\n" + json_key(kIndent, "name", suite.name) + ",\n" +
                       json_key(kIndent, "tests", reportable_tests(suite)) + ",\n" +
                       std::string(kIndent) + "\"testsuite\": [\n";
  bool first = true;
  for (const ListedTest& test : suite.tests) {
    if (!test.reportable) continue;
    if (!first) object += ",\n";
    first = false;
    object += json_test(test);
  }
  return object + "\n" + std::string(kIndent) + "]\n    }";
}

}  // namespace

std::string googletest_one_line(std::string_view parameter) {
  std::string line;
  std::size_t printed = 0;
  for (char c : parameter) {
    if (printed >= kMaxParameterLength) {
      line += "...";
      break;
    }
    // A line end counts as the two characters it is written as.
    if (c == '\n') {
      line += "\\n";
      printed += 2;
    } else {
      line += c;
      ++printed;
    }
  }
  return line;
}

std::string googletest_xml_listing(std::span<const ListedSuite> suites) {
  std::string document = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<testsuites" +
                         xml_attribute("tests", std::to_string(total_tests(suites))) +
                         xml_attribute("name", "AllTests") + ">\n";
  // Every suite, even one of which the filter leaves no test.
  for (const ListedSuite& suite : suites) {
    document += "  <testsuite" + xml_attribute("name", suite.name) +
                xml_attribute("tests", std::to_string(reportable_tests(suite))) + ">\n";
    for (const ListedTest& test : suite.tests) {
      if (test.reportable) document += xml_test(test);
    }
    document += "  </testsuite>\n";
  }
  return document + "</testsuites>\n";
}

std::string googletest_json_listing(std::span<const ListedSuite> suites) {
  constexpr std::string_view kIndent = "  ";
  std::string document = "{\n" + json_key(kIndent, "tests", total_tests(suites)) + ",\n" +
                         json_key(kIndent, "name", "AllTests") + ",\n" + std::string(kIndent) +
                         "\"testsuites\": [\n";
  for (std::size_t i = 0; i < suites.size(); ++i) {
    if (i != 0) document += ",\n";
    document += json_suite(suites[i]);
  }
  return document + "\n" + std::string(kIndent) + "]\n}\n";
}

}  // namespace bridle::adoption
