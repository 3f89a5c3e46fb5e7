// GoogleTest's shards in an adopted program: under GTEST_TOTAL_SHARDS and
// GTEST_SHARD_INDEX each shard runs the tests the native build runs in that
// shard, whichever way the adoption runs its cases, and the shard status
// file is written as GoogleTest writes it.
#include <gtest/gtest.h>
#include <libxml/parser.h>
#include <libxml/tree.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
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
            ("shards-" + std::to_string(random()) + std::to_string(random()));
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

/// What a GoogleTest document says of its tests, one line each in document
/// order: `Suite.Name status result`, and a line per suite with its counts.
void test_lines(xmlNode* node, std::vector<std::string>& lines) {
  for (; node != nullptr; node = node->next) {
    if (node->type != XML_ELEMENT_NODE) continue;
    const std::string element = reinterpret_cast<const char*>(node->name);
    if (element == "testcase") {
      lines.push_back(attribute(node, "classname") + "." + attribute(node, "name") + " " +
                      attribute(node, "status") + " " + attribute(node, "result"));
      continue;
    }
    if (element == "testsuite" || element == "testsuites") {
      lines.push_back(element + " " + attribute(node, "name") + " tests=" +
                      attribute(node, "tests") + " disabled=" + attribute(node, "disabled"));
    }
    test_lines(node->children, lines);
  }
}

std::vector<std::string> document_tests(const std::filesystem::path& path) {
  const std::string text = file_text(path);
  xmlDoc* document = xmlReadMemory(text.data(), static_cast<int>(text.size()), "report.xml",
                                   nullptr, XML_PARSE_NONET);
  if (document == nullptr) return {"not an XML document: " + text};
  std::vector<std::string> lines;
  test_lines(xmlDocGetRootElement(document), lines);
  xmlFreeDoc(document);
  return lines;
}

/// The tests a document says ran, in document order.
std::vector<std::string> ran_in(const std::vector<std::string>& lines) {
  std::vector<std::string> ran;
  for (const std::string& line : lines) {
    const std::size_t space = line.find(' ');
    if (line.substr(space) == " run completed" || line.substr(space) == " run skipped") {
      ran.push_back(line.substr(0, space));
    }
  }
  return ran;
}

/// The tests GoogleTest's console says it started, in order.
std::vector<std::string> started_in(const std::string& console) {
  static const std::regex started(R"(^\[ RUN      \] (\S+)$)", std::regex::multiline);
  std::vector<std::string> names;
  for (auto it = std::sregex_iterator(console.begin(), console.end(), started);
       it != std::sregex_iterator(); ++it) {
    names.push_back((*it)[1]);
  }
  return names;
}

std::vector<std::string> sorted(std::vector<std::string> names) {
  std::ranges::sort(names);
  return names;
}

Environment with(Environment environment, const Environment& more) {
  environment.insert(environment.end(), more.begin(), more.end());
  return environment;
}

Environment shard(const char* total_variable, const char* index_variable, int index) {
  return {{total_variable, "3"}, {index_variable, std::to_string(index)}};
}

/// A shard's run of a program: the console and the document's tests.
struct ShardRun {
  std::string out;
  std::vector<std::string> tests;
};

ShardRun shard_run(const std::string& program, std::vector<std::string> arguments,
                   const Environment& environment, const std::filesystem::path& document) {
  arguments.push_back("--gtest_output=xml:" + document.string());
  auto run = run_program_as_is(program, std::move(arguments), environment);
  ShardRun found{run.out, document_tests(document)};
  std::filesystem::remove(document);
  return found;
}

/// The ways an adopted program runs its cases.
const std::pair<const char*, Environment> kModes[] = {
    {"one worker", {{"HARNESS_WORKER_PROCESSES", "1"}}},
    {"several workers", {{"HARNESS_WORKER_PROCESSES", "3"}}},
    {"one process", {{"HARNESS_ISOLATE", "0"}}},
    {"shared processes", {{"HARNESS_SHARED_PROCESS", "1"}}},
};

struct ShardedProgram {
  const char* native;
  const char* adopted;
  std::vector<std::string> arguments;
};

// Every shard of three, native and adopted, with and without a filter and
// disabled tests: the adopted document names the tests the native one does,
// each with its status, and the tests it ran are those the native console
// started. Bazel's variables deal the same shards.
TEST(GoogleTestShards, EachShardRunsTheNativeShardsTests) {
  Scratch scratch;
  const ShardedProgram programs[] = {
      {NATIVE_SAMPLES_PATH, ADOPTED_SAMPLES_PATH, {}},
      {NATIVE_SAMPLES_PATH,
       ADOPTED_SAMPLES_PATH,
       {"--gtest_filter=*Prime*:*Queue*:List*:*/1-*Negative*:*Trivial*"}},
      {NATIVE_DOCUMENTS_PATH, ADOPTED_DOCUMENTS_PATH, {}},
      {NATIVE_DOCUMENTS_PATH, ADOPTED_DOCUMENTS_PATH, {"--gtest_also_run_disabled_tests"}},
      {NATIVE_DOCUMENTS_PATH, ADOPTED_DOCUMENTS_PATH, {"--gtest_filter=-*Fails*:Typed/1.*"}},
  };
  for (const ShardedProgram& program : programs) {
    const std::string given = program.adopted + std::string(" ") +
                              (program.arguments.empty() ? "" : program.arguments[0]);
    std::size_t ran_in_all = 0;
    for (int index = 0; index < 3; ++index) {
      const ShardRun native =
          shard_run(program.native, program.arguments,
                    shard("GTEST_TOTAL_SHARDS", "GTEST_SHARD_INDEX", index), scratch.path() / "n");
      const std::vector<std::string> started = started_in(native.out);
      ASSERT_EQ(ran_in(native.tests), started) << given << ", shard " << index;
      ran_in_all += started.size();
      for (const auto& [mode, environment] : kModes) {
        const ShardRun adopted =
            shard_run(program.adopted, program.arguments,
                      with(environment, shard("GTEST_TOTAL_SHARDS", "GTEST_SHARD_INDEX", index)),
                      scratch.path() / "a");
        EXPECT_EQ(adopted.tests, native.tests) << given << ", shard " << index << ", " << mode;
        EXPECT_EQ(sorted(ran_in(adopted.tests)), sorted(started))
            << given << ", shard " << index << ", " << mode;
      }
      const ShardRun bazel =
          shard_run(program.adopted, program.arguments,
                    with(shard("TEST_TOTAL_SHARDS", "TEST_SHARD_INDEX", index),
                         {{"GTEST_TOTAL_SHARDS", "2"}, {"GTEST_SHARD_INDEX", "1"}}),
                    scratch.path() / "b");
      EXPECT_EQ(bazel.tests, native.tests) << given << ", Bazel's shard " << index;
    }
    EXPECT_GT(ran_in_all, 5u) << given;
  }
}

// HARNESS_PARTITION keeps Bridle's slices: the adopted samples' names,
// sorted, dealt in turn, whatever GoogleTest's variables say.
TEST(GoogleTestShards, BridlesPartitionKeepsItsSlices) {
  Scratch scratch;
  const std::vector<std::string> every =
      sorted(started_in(run_program_as_is(NATIVE_SAMPLES_PATH, {}).out));
  ASSERT_GT(every.size(), 20u);
  for (std::size_t index = 0; index < 3; ++index) {
    std::vector<std::string> expected;
    for (std::size_t i = index; i < every.size(); i += 3) expected.push_back(every[i]);
    const ShardRun adopted =
        shard_run(ADOPTED_SAMPLES_PATH, {},
                  with(shard("GTEST_TOTAL_SHARDS", "GTEST_SHARD_INDEX", 0),
                       {{"HARNESS_PARTITION", "slice:" + std::to_string(index + 1) + "/3"}}),
                  scratch.path() / "a");
    EXPECT_EQ(sorted(ran_in(adopted.tests)), expected) << "slice " << index + 1;
  }
}

// GoogleTest writes its status file before it lists or runs, emptying one
// that exists, and ends with its message and status 1 where it cannot.
TEST(GoogleTestShards, StatusFileIsWrittenAsGoogleTestWritesIt) {
  Scratch scratch;
  const auto status_file = scratch.path() / "status";
  for (const char* program : {NATIVE_SAMPLES_PATH, ADOPTED_SAMPLES_PATH}) {
    for (const char* argument : {"--gtest_list_tests", "--gtest_filter=FooTest.*"}) {
      {
        std::ofstream stale(status_file);
        stale << "stale";
      }
      auto run = run_program_as_is(program, {argument},
                                   {{"GTEST_SHARD_STATUS_FILE", status_file.string()}});
      EXPECT_EQ(run.exit_code, 0) << program << " " << argument << run.out << run.err;
      EXPECT_TRUE(std::filesystem::exists(status_file)) << program << " " << argument;
      EXPECT_EQ(file_text(status_file), "") << program << " " << argument;
      std::filesystem::remove(status_file);
    }
  }
  const std::string unwritable = (scratch.path() / "no such folder" / "status").string();
  const std::string message = "Could not write to the test shard status file \"" + unwritable +
                              "\" specified by the GTEST_SHARD_STATUS_FILE environment variable.\n";
  const Environment environment = {{"GTEST_SHARD_STATUS_FILE", unwritable}};
  auto native = run_program_as_is(NATIVE_SAMPLES_PATH, {}, environment);
  EXPECT_EQ(native.exit_code, 1);
  EXPECT_TRUE(native.out.ends_with(message)) << native.out;
  auto adopted = run_program_as_is(ADOPTED_SAMPLES_PATH, {}, environment);
  EXPECT_EQ(adopted.exit_code, 1) << adopted.err;
  EXPECT_EQ(adopted.out, message);
  EXPECT_EQ(adopted.err, "");
}

}  // namespace
