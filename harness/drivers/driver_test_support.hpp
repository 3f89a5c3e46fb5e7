#pragma once

#include <cstddef>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "bridle/harness/drivers/framework_driver.hpp"

namespace bridle::driver_test {

/// A file of drivers/testdata/, captured from a real program (capture.sh).
inline std::string testdata(const std::string& name) {
  std::ifstream file(std::string{DRIVERS_TESTDATA} + "/" + name, std::ios::binary);
  std::ostringstream text;
  text << file.rdbuf();
  return text.str();
}

/// An event as one line: `started NAME` or `VERDICT NAME`, then the failure
/// text's lines indented by four spaces (blank lines stay blank).
inline std::string event_line(const CaseEvent& event) {
  if (event.kind == CaseEvent::Kind::started) return "started " + event.name;
  static constexpr const char* kVerdicts[] = {"passed", "failed", "skipped"};
  std::string line = std::string{kVerdicts[static_cast<int>(event.verdict)]} + " " + event.name;
  std::string_view text = event.failure_text;
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    const auto text_line = text.substr(0, end);
    line += text_line.empty() ? "\n" : "\n    ";
    line += text_line;
    if (end == std::string_view::npos) break;
    text.remove_prefix(end + 1);
  }
  return line;
}

/// What a fresh reader of the driver gives for the stream fed in chunks of
/// `chunk` bytes, with `finish`, each event on its line(s), and the case it
/// was left in, if any, as a last line `running NAME`.
inline std::string read_in_chunks(const FrameworkDriver& driver, std::string_view stream,
                                  std::size_t chunk) {
  auto reader = driver.reporter();
  std::string out;
  auto add = [&](const std::vector<CaseEvent>& events) {
    for (const auto& event : events) out += event_line(event) + "\n";
  };
  for (std::size_t at = 0; at < stream.size(); at += chunk)
    add(reader->feed(stream.substr(at, chunk)));
  add(reader->finish());
  if (auto running = reader->running_case()) out += "running " + *running + "\n";
  return out;
}

/// The chunk sizes every stream is read in: a byte at a time, sizes that
/// split lines and tags in different places, and the whole stream at once.
inline constexpr std::size_t kChunkSizes[] = {1, 2, 3, 7, 64, 1 << 20};

/// A listed case as one line: name, then suite, tags, parameter, position
/// and whether it runs, where set.
inline std::string listed_line(const ListedCase& listed) {
  std::string line = listed.name;
  if (!listed.suite.empty()) line += " | suite " + listed.suite;
  if (!listed.tags.empty()) line += " | tags " + listed.tags;
  if (!listed.parameter.empty()) line += " | " + listed.parameter;
  if (!listed.file.empty()) line += " | " + listed.file + ":" + std::to_string(listed.line);
  if (!listed.runs) line += " | does not run";
  return line;
}

/// A listed case of that name and nothing else.
inline ListedCase named(std::string name, bool runs = true) {
  ListedCase listed;
  listed.name = std::move(name);
  listed.runs = runs;
  return listed;
}

inline std::string listing_lines(const std::vector<ListedCase>& cases) {
  std::string out;
  for (const auto& listed : cases) out += listed_line(listed) + "\n";
  return out;
}

}  // namespace bridle::driver_test
