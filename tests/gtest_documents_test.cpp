// GoogleTest's own documents (--gtest_output=xml, json) from an adopted
// program: element for element and attribute for attribute those of the
// same sources built against GoogleTest, in every way the adoption runs
// cases, apart from times and what only Bridle knows (what a test printed,
// its failed tries, a crash).
#include <gtest/gtest.h>
#include <libxml/parser.h>
#include <libxml/tree.h>

#include <filesystem>
#include <nlohmann/json.hpp>
#include <random>
#include <regex>
#include <string>
#include <vector>

#include "tests/program_run.hpp"

namespace {

using end_to_end::Environment;
using end_to_end::file_text;
using end_to_end::run_program_as_is;

/// A directory of this test's own, removed at its end: tests run at once
/// (ctest -j) must not write each other's files.
class Scratch {
 public:
  Scratch() {
    std::random_device random;
    path_ = std::filesystem::temp_directory_path() /
            ("documents-" + std::to_string(random()) + std::to_string(random()));
    std::filesystem::create_directories(path_);
  }
  ~Scratch() { std::filesystem::remove_all(path_); }
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

std::string attribute(xmlNode* node, const char* name) {
  xmlChar* value = xmlGetProp(node, reinterpret_cast<const xmlChar*>(name));
  if (value == nullptr) return {};
  std::string text(reinterpret_cast<const char*>(value));
  xmlFree(value);
  return text;
}

std::string name_of(xmlNode* node) { return reinterpret_cast<const char*>(node->name); }

/// A value_param that prints a pointer differs from run to run.
std::string stable(const std::string& name, std::string value) {
  static const std::regex pointer("0x[0-9a-f]+");
  if (name == "value_param") value = std::regex_replace(value, pointer, "POINTER");
  return value;
}

/// What the elements Bridle adds or times are left out of.
struct Reading {
  /// The elements Bridle adds: what a test printed, its failed tries.
  bool with_additions = false;
};

/// The document as lines, one per element in document order, indented by
/// depth: its name, its attributes in order but times, and the text of a
/// failure or a skip.
void element_lines(xmlNode* node, int depth, const Reading& reading,
                   std::vector<std::string>& lines) {
  for (; node != nullptr; node = node->next) {
    if (node->type != XML_ELEMENT_NODE) continue;
    const std::string element = name_of(node);
    const bool added =
        element == "system-out" || element == "flakyFailure" || element == "rerunFailure";
    if (added && !reading.with_additions) continue;
    std::string line = std::string(2 * depth, ' ') + element;
    for (xmlAttr* property = node->properties; property != nullptr; property = property->next) {
      const std::string name = reinterpret_cast<const char*>(property->name);
      if (name == "time" || name == "timestamp") continue;
      line += " " + name + "=[" + stable(name, attribute(node, name.c_str())) + "]";
    }
    if (element == "failure" || element == "skipped" || element == "stackTrace") {
      xmlChar* text = xmlNodeGetContent(node);
      line += " text=[" + std::string(reinterpret_cast<const char*>(text)) + "]";
      xmlFree(text);
    }
    lines.push_back(line);
    if (element != "system-out") element_lines(node->children, depth + 1, reading, lines);
  }
}

std::vector<std::string> xml_lines(const std::filesystem::path& path, Reading reading = {}) {
  const std::string text = file_text(path);
  xmlDoc* document = xmlReadMemory(text.data(), static_cast<int>(text.size()), "report.xml",
                                   nullptr, XML_PARSE_NONET);
  std::vector<std::string> lines;
  if (document == nullptr) return {"not an XML document: " + text};
  element_lines(xmlDocGetRootElement(document), 0, reading, lines);
  xmlFreeDoc(document);
  return lines;
}

/// The JSON document without its times.
nlohmann::json without_times(nlohmann::json value) {
  if (value.is_object()) {
    value.erase("time");
    value.erase("timestamp");
    for (auto& [key, member] : value.items()) {
      member = key == "value_param" ? nlohmann::json(stable(key, member.get<std::string>()))
                                    : without_times(member);
    }
  } else if (value.is_array()) {
    for (auto& member : value) member = without_times(member);
  }
  return value;
}

nlohmann::json json_document(const std::filesystem::path& path) {
  const std::string text = file_text(path);
  auto parsed = nlohmann::json::parse(text, nullptr, false);
  return parsed.is_discarded() ? nlohmann::json("not a JSON document: " + text)
                               : without_times(parsed);
}

/// The ways an adopted program runs its cases.
struct Mode {
  const char* name;
  Environment environment;
  /// Cases run in worker processes, which a crash costs only itself.
  bool supervised = true;
  bool shared = false;
};

const Mode kModes[] = {
    {"one worker", {{"HARNESS_WORKER_PROCESSES", "1"}}},
    {"several workers", {{"HARNESS_WORKER_PROCESSES", "3"}}},
    {"one process", {{"HARNESS_ISOLATE", "0"}}, false},
    {"shared processes", {{"HARNESS_SHARED_PROCESS", "1"}}, true, true},
};

/// Runs a program with --gtest_output=FORMAT:PATH and gives PATH.
std::filesystem::path document_of(const std::string& program, const std::string& format,
                                  const std::filesystem::path& path,
                                  const Environment& environment = {}, int* status = nullptr) {
  auto run =
      run_program_as_is(program, {"--gtest_output=" + format + ":" + path.string()}, environment);
  EXPECT_NE(run.exit_code, 0) << run.out << run.err;
  if (status != nullptr) *status = run.exit_code;
  return path;
}

/// What the adopted XML document gives in a mode where the native one
/// gives `native`: a test beside others has no current test or suite of
/// GoogleTest's own to record properties in, and the documents lose them.
std::vector<std::string> expected_in(const Mode& mode, std::vector<std::string> native) {
  if (mode.shared) {
    std::erase_if(native, [](const std::string& line) {
      return line.starts_with("      properties") || line.starts_with("        property ");
    });
    static const std::regex suite_property(" described_by=\\[[^\\]]*\\]");
    for (std::string& line : native) line = std::regex_replace(line, suite_property, "");
  }
  return native;
}

TEST(GoogleTestDocuments, SamplesGiveTheNativeXml) {
  Scratch scratch;
  const std::pair<const char*, const char*> programs[] = {
      {NATIVE_SAMPLES_PATH, ADOPTED_SAMPLES_PATH},
      {NATIVE_FAULTY_SAMPLES_PATH, ADOPTED_FAULTY_SAMPLES_PATH},
  };
  for (const auto& [native, adopted] : programs) {
    const auto native_path = scratch.path() / "native.xml";
    run_program_as_is(native, {"--gtest_output=xml:" + native_path.string()});
    const auto native_lines = xml_lines(native_path);
    EXPECT_GT(native_lines.size(), 50u);
    for (const Mode& mode : kModes) {
      const auto adopted_path = scratch.path() / "adopted.xml";
      run_program_as_is(adopted, {"--gtest_output=xml:" + adopted_path.string()}, mode.environment);
      EXPECT_EQ(xml_lines(adopted_path), native_lines) << adopted << ", " << mode.name;
    }
  }
}

TEST(GoogleTestDocuments, EveryKindOfTestGivesTheNativeXmlAndJson) {
  Scratch scratch;
  const auto native_xml =
      xml_lines(document_of(NATIVE_DOCUMENTS_PATH, "xml", scratch.path() / "n.xml"));
  const auto native_json =
      json_document(document_of(NATIVE_DOCUMENTS_PATH, "json", scratch.path() / "n.json"));
  ASSERT_GT(native_xml.size(), 20u);
  for (const Mode& mode : kModes) {
    const auto expected_xml = expected_in(mode, native_xml);
    auto expected_json = native_json;
    if (mode.shared) {
      for (auto& test : expected_json["testsuites"][0]["testsuite"]) {
        test.erase("owner");
        test.erase("count");
      }
      for (auto& suite : expected_json["testsuites"]) suite.erase("described_by");
    }
    EXPECT_EQ(xml_lines(document_of(ADOPTED_DOCUMENTS_PATH, "xml", scratch.path() / "a.xml",
                                    mode.environment)),
              expected_xml)
        << mode.name;
    EXPECT_EQ(json_document(document_of(ADOPTED_DOCUMENTS_PATH, "json", scratch.path() / "a.json",
                                        mode.environment)),
              expected_json)
        << mode.name;
  }
}

/// A document's bytes with its times made constant and what Bridle adds
/// to the XML left out.
std::string comparable_bytes(const std::filesystem::path& path) {
  static const std::regex xml_times(R"#(( time|timestamp)="[^"]*")#");
  static const std::regex json_times(R"#("(time|timestamp)": "[^"]*")#");
  static const std::regex system_out(R"#(      <system-out>[\s\S]*?</system-out>\n)#");
  std::string text = file_text(path);
  text = std::regex_replace(text, xml_times, "$1=\"T\"");
  text = std::regex_replace(text, json_times, "\"$1\": \"T\"");
  // A test whose output is all it holds is an empty element without it.
  static const std::regex emptied(R"#((<testcase [^\n]*)>\n    </testcase>)#");
  return std::regex_replace(std::regex_replace(text, system_out, ""), emptied, "$1 />");
}

// Byte for byte, but for times.
TEST(GoogleTestDocuments, AreTheNativeBytes) {
  Scratch scratch;
  for (const char* format : {"xml", "json"}) {
    const auto native = document_of(NATIVE_DOCUMENTS_PATH, format, scratch.path() / "n");
    const auto adopted = document_of(ADOPTED_DOCUMENTS_PATH, format, scratch.path() / "a");
    EXPECT_EQ(comparable_bytes(adopted), comparable_bytes(native)) << format;
    EXPECT_GT(comparable_bytes(native).size(), 1000u) << format;
  }
}

/// The lines of one test's element and what it holds.
std::vector<std::string> test_lines(const std::vector<std::string>& lines,
                                    const std::string& name) {
  std::vector<std::string> found;
  bool inside = false;
  for (const std::string& line : lines) {
    if (!line.starts_with("      ")) {
      inside = line.starts_with("    testcase name=[" + name + "]");
    }
    if (inside) found.push_back(line);
  }
  return found;
}

/// The failures counts of the document's first two lines made constant.
std::vector<std::string> without_failure_counts(std::vector<std::string> lines) {
  static const std::regex failures("failures=\\[\\d+\\]");
  for (std::size_t i = 0; i < 2 && i < lines.size(); ++i) {
    lines[i] = std::regex_replace(lines[i], failures, "failures=[N]");
  }
  return lines;
}

// A test that ends its process is a failure at the test's own place in
// Bridle's words, and costs nothing else in the document.
TEST(GoogleTestDocuments, ACrashAnExitOrAHangIsAFailureSayingWhatHappened) {
  Scratch scratch;
  const auto native =
      xml_lines(document_of(NATIVE_DOCUMENTS_PATH, "xml", scratch.path() / "n.xml"));
  const auto native_test = test_lines(native, "CrashesWhenAsked");
  ASSERT_EQ(native_test.size(), 1u);
  static const std::regex line_attribute("line=\\[(\\d+)\\]");
  std::smatch line;
  ASSERT_TRUE(std::regex_search(native_test[0], line, line_attribute));
  const std::pair<const char*, const char*> endings[] = {
      {"abort", "the process was killed by signal 6 (SIGABRT) while this case ran"},
      {"exit", "the case ended the process with exit status 3"},
      {"hang", "the case ran past its deadline of 0.5s (HARNESS_CASE_TIMEOUT) and was killed"},
  };
  for (const auto& [how, said] : endings) {
    for (const Mode& mode : kModes) {
      // In one process such a test ends the run, as it ends GoogleTest's.
      if (!mode.supervised) continue;
      Environment environment = mode.environment;
      environment.emplace_back("DOCUMENTS_CRASH", how);
      environment.emplace_back("HARNESS_CASE_TIMEOUT", "0.5");
      const auto adopted = xml_lines(
          document_of(ADOPTED_DOCUMENTS_PATH, "xml", scratch.path() / "a.xml", environment));
      const auto ended = test_lines(adopted, "CrashesWhenAsked");
      ASSERT_EQ(ended.size(), 2u) << how << ", " << mode.name << "\n"
                                  << testing::PrintToString(adopted);
      EXPECT_EQ(ended[0], native_test[0]) << how << ", " << mode.name;
      const std::string failure =
          "      failure message=[tests/gtest_adoption/documents/"
          "documents_test.cc:" +
          line[1].str() + "\n" + said + "] type=[] text=[";
      EXPECT_TRUE(ended[1].starts_with(failure)) << how << ", " << mode.name << ": " << ended[1];
      auto others = adopted;
      std::erase(others, ended[1]);
      EXPECT_EQ(without_failure_counts(others), without_failure_counts(expected_in(mode, native)))
          << how << ", " << mode.name;
    }
  }
}

TEST(GoogleTestDocuments, ATestThatRanAgainKeepsItsFailedTry) {
  Scratch scratch;
  const Environment environment = {{"HARNESS_RETRIES", "1"},
                                   {"DOCUMENTS_FLAKY", (scratch.path() / "tried").string()}};
  const auto adopted =
      xml_lines(document_of(ADOPTED_DOCUMENTS_PATH, "xml", scratch.path() / "a.xml", environment),
                Reading{true});
  const auto flaky = test_lines(adopted, "FailsItsFirstTryWhenAsked");
  ASSERT_EQ(flaky.size(), 4u) << testing::PrintToString(adopted);
  EXPECT_NE(flaky[0].find("status=[run] result=[completed]"), std::string::npos) << flaky[0];
  static const std::regex retry(
      R"(      flakyFailure message=\[tests/gtest_adoption/documents/documents_test.cc:\d+\nFailed\nthe first try\] type=\[\])");
  EXPECT_TRUE(std::regex_match(flaky[1], retry)) << flaky[1];
  EXPECT_NE(flaky[2].find("stackTrace text=[tests/gtest_adoption/documents/documents_test.cc:"),
            std::string::npos)
      << flaky[2];
  EXPECT_EQ(flaky[3], "        system-out");
}

TEST(GoogleTestDocuments, WhatATestPrintedIsItsSystemOut) {
  Scratch scratch;
  const auto adopted = xml_lines(
      document_of(ADOPTED_DOCUMENTS_PATH, "xml", scratch.path() / "a.xml"), Reading{true});
  const auto printed = test_lines(adopted, "Prints");
  ASSERT_EQ(printed.size(), 2u) << testing::PrintToString(adopted);
  EXPECT_EQ(printed[1], "      system-out");
  const std::string text = file_text(scratch.path() / "a.xml");
  EXPECT_NE(text.find("<system-out><![CDATA[printed by the test\n]]></system-out>"),
            std::string::npos)
      << text;
}

// GoogleTest makes the directory and names the file after the program;
// Bazel's XML_OUTPUT_FILE names the file.
TEST(GoogleTestDocuments, AreWrittenWhereGoogleTestWritesThem) {
  Scratch scratch;
  for (const char* program : {NATIVE_DOCUMENTS_PATH, ADOPTED_DOCUMENTS_PATH}) {
    const std::string name = std::filesystem::path(program).filename().string();
    const auto directory = scratch.path() / name / "made" / "here";
    run_program_as_is(program, {"--gtest_output=xml:" + directory.string() + "/"});
    EXPECT_TRUE(std::filesystem::exists(directory / (name + ".xml"))) << program;
    run_program_as_is(program, {"--gtest_output=json:" + directory.string() + "/"});
    EXPECT_TRUE(std::filesystem::exists(directory / (name + ".json"))) << program;
    const auto bazel = scratch.path() / (name + "-bazel.xml");
    run_program_as_is(program, {}, {{"XML_OUTPUT_FILE", bazel.string()}});
    EXPECT_EQ(xml_lines(bazel).size(), xml_lines(directory / (name + ".xml")).size()) << program;
  }
}

}  // namespace
