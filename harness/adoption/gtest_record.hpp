#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace bridle::adoption {

/// A failure or a skip GoogleTest recorded in a test, as its documents
/// write it.
struct RecordedPart {
  enum class Kind { failure, skip };
  Kind kind = Kind::failure;
  /// None where GoogleTest knows no file ("unknown file").
  std::optional<std::string> file = {};
  /// Below 0 where it knows no line.
  int line = -1;
  std::string message = {};

  friend bool operator==(const RecordedPart&, const RecordedPart&) = default;
};

/// A RecordProperty key and value.
struct RecordedProperty {
  std::string key = {};
  std::string value = {};

  friend bool operator==(const RecordedProperty&, const RecordedProperty&) = default;
};

/// What GoogleTest recorded of one run of a test in the process that ran
/// it: the part of its result that only that process knows, and that
/// travels to the process that writes the documents.
struct RecordedTest {
  /// GoogleTest's own clock: milliseconds since the epoch, and taken.
  std::int64_t start_ms = 0;
  std::int64_t elapsed_ms = 0;
  std::vector<RecordedPart> parts = {};
  std::vector<RecordedProperty> properties = {};
  /// Those of its suite, as they stood when the test ended here.
  std::vector<RecordedProperty> suite_properties = {};

  friend bool operator==(const RecordedTest&, const RecordedTest&) = default;
};

/// Adds properties to those recorded before as GoogleTest's results do:
/// a key recorded again keeps its place and takes the new value.
void merge_properties(std::vector<RecordedProperty>& into,
                      const std::vector<RecordedProperty>& more);

/// The record as bytes, and back: none for bytes that are not a whole
/// record (an empty text: the case attached nothing).
std::string encode_record(const RecordedTest& record);
std::optional<RecordedTest> decode_record(std::string_view bytes);

}  // namespace bridle::adoption
