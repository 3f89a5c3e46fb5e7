#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "bridle/harness/adoption/gtest_record.hpp"

namespace bridle::adoption {

// GoogleTest's XML and JSON documents of a run (--gtest_output), as
// GoogleTest 1.12.1 writes them byte for byte, from what the run found of
// each test; plus what GoogleTest's runner cannot know: the output a test
// printed and the tries of a test that ran again.

/// A failed try of a test that ran again, as CI servers read them
/// (`flakyFailure` when the test passed in the end, else `rerunFailure`).
struct DocumentRetry {
  bool flaky = false;
  /// The try's first failure as a failure's message gives it.
  std::string message = {};
  /// Its every failure, as a failure's body gives them.
  std::string text = {};
  std::string output = {};
};

/// One test. Its verdict follows from its parts, as GoogleTest's does: a
/// failure part fails it, else a skip part skips it.
struct DocumentTest {
  std::string name = {};
  std::optional<std::string> value_param = {};
  std::optional<std::string> type_param = {};
  std::string file = {};
  int line = 0;
  /// Named DISABLED_ (counted as disabled even when it runs).
  bool disabled = false;
  /// GoogleTest ran it: false for a disabled test left out.
  bool run = true;
  /// GoogleTest's ISO 8601 text of when it started, and how long it took.
  std::string timestamp = {};
  std::int64_t elapsed_ms = 0;
  std::vector<RecordedPart> parts = {};
  std::vector<RecordedProperty> properties = {};
  std::vector<DocumentRetry> retries = {};
  /// What it printed, in `<system-out>`.
  std::string output = {};
};

struct DocumentSuite {
  std::string name = {};
  std::string timestamp = {};
  std::int64_t elapsed_ms = 0;
  /// Recorded outside its tests (in its SetUpTestSuite).
  std::vector<RecordedProperty> properties = {};
  std::vector<DocumentTest> tests = {};
};

struct Document {
  std::string timestamp = {};
  std::int64_t elapsed_ms = 0;
  /// Given for a shuffled run.
  std::optional<std::int64_t> random_seed = {};
  std::vector<DocumentSuite> suites = {};
};

/// GoogleTest's XML document (`--gtest_output=xml`).
std::string googletest_xml(const Document& document);
/// GoogleTest's JSON document (`--gtest_output=json`).
std::string googletest_json(const Document& document);

/// GoogleTest's escaping of a text for an XML attribute (`is_attribute`)
/// or for text, dropping what XML forbids.
std::string googletest_xml_escape(std::string_view text, bool is_attribute);
/// A CDATA section as GoogleTest writes one: forbidden characters dropped
/// and each "]]>" split.
std::string googletest_cdata(std::string_view text);
/// GoogleTest's escaping of a JSON string.
std::string googletest_json_escape(std::string_view text);
/// Milliseconds as GoogleTest writes them in seconds ("0.012").
std::string googletest_seconds(std::int64_t ms);
/// Where a part happened, as GoogleTest's documents say it: "file:line",
/// the file alone without a line, "unknown file" without a file.
std::string googletest_location(const RecordedPart& part);

}  // namespace bridle::adoption
