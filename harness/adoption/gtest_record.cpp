#include "bridle/harness/adoption/gtest_record.hpp"

#include <algorithm>
#include <charconv>

namespace bridle::adoption {
namespace {

// Each field is its decimal length, a colon and its bytes: a message may
// hold any byte.
void put(std::string& bytes, std::string_view field) {
  bytes += std::to_string(field.size());
  bytes += ':';
  bytes += field;
}

void put_number(std::string& bytes, std::int64_t number) { put(bytes, std::to_string(number)); }

void put_properties(std::string& bytes, const std::vector<RecordedProperty>& properties) {
  put_number(bytes, static_cast<std::int64_t>(properties.size()));
  for (const RecordedProperty& property : properties) {
    put(bytes, property.key);
    put(bytes, property.value);
  }
}

/// Reads fields from the front of the bytes; once one is missing, every
/// later read fails too.
class FieldReader {
 public:
  explicit FieldReader(std::string_view bytes) : rest_(bytes) {}

  std::optional<std::string_view> field() {
    if (!good_) return std::nullopt;
    std::size_t size = 0;
    const auto [end, error] = std::from_chars(rest_.data(), rest_.data() + rest_.size(), size);
    const std::size_t digits = static_cast<std::size_t>(end - rest_.data());
    if (error != std::errc{} || digits == rest_.size() || *end != ':' ||
        rest_.size() - digits - 1 < size) {
      good_ = false;
      return std::nullopt;
    }
    std::string_view taken = rest_.substr(digits + 1, size);
    rest_.remove_prefix(digits + 1 + size);
    return taken;
  }

  std::optional<std::int64_t> number() {
    auto text = field();
    if (!text) return std::nullopt;
    std::int64_t value = 0;
    const auto [end, error] = std::from_chars(text->data(), text->data() + text->size(), value);
    if (error != std::errc{} || end != text->data() + text->size()) {
      good_ = false;
      return std::nullopt;
    }
    return value;
  }

  bool done() const { return good_ && rest_.empty(); }

 private:
  std::string_view rest_;
  bool good_ = true;
};

bool take_properties(FieldReader& reader, std::vector<RecordedProperty>& properties) {
  auto count = reader.number();
  if (!count || *count < 0) return false;
  for (std::int64_t i = 0; i < *count; ++i) {
    auto key = reader.field();
    auto value = reader.field();
    if (!key || !value) return false;
    properties.push_back({std::string(*key), std::string(*value)});
  }
  return true;
}

}  // namespace

void merge_properties(std::vector<RecordedProperty>& into,
                      const std::vector<RecordedProperty>& more) {
  for (const RecordedProperty& property : more) {
    auto same_key = std::ranges::find(into, property.key, &RecordedProperty::key);
    if (same_key == into.end()) {
      into.push_back(property);
    } else {
      same_key->value = property.value;
    }
  }
}

std::string encode_record(const RecordedTest& record) {
  std::string bytes;
  put_number(bytes, record.start_ms);
  put_number(bytes, record.elapsed_ms);
  put_number(bytes, static_cast<std::int64_t>(record.parts.size()));
  for (const RecordedPart& part : record.parts) {
    put(bytes, part.kind == RecordedPart::Kind::skip ? "s" : "f");
    put(bytes, part.file ? "+" + *part.file : "-");
    put_number(bytes, part.line);
    put(bytes, part.message);
  }
  put_properties(bytes, record.properties);
  put_properties(bytes, record.suite_properties);
  return bytes;
}

std::optional<RecordedTest> decode_record(std::string_view bytes) {
  FieldReader reader(bytes);
  RecordedTest record;
  auto start = reader.number();
  auto elapsed = reader.number();
  auto parts = reader.number();
  if (!start || !elapsed || !parts || *parts < 0) return std::nullopt;
  record.start_ms = *start;
  record.elapsed_ms = *elapsed;
  for (std::int64_t i = 0; i < *parts; ++i) {
    auto kind = reader.field();
    auto file = reader.field();
    auto line = reader.number();
    auto message = reader.field();
    if (!kind || !file || file->empty() || !line || !message) return std::nullopt;
    RecordedPart part;
    part.kind = *kind == "s" ? RecordedPart::Kind::skip : RecordedPart::Kind::failure;
    if (file->front() == '+') part.file = std::string(file->substr(1));
    part.line = static_cast<int>(*line);
    part.message = std::string(*message);
    record.parts.push_back(std::move(part));
  }
  if (!take_properties(reader, record.properties) ||
      !take_properties(reader, record.suite_properties) || !reader.done()) {
    return std::nullopt;
  }
  return record;
}

}  // namespace bridle::adoption
