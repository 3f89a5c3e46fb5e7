#include "runner/status_line.hpp"

#include <algorithm>
#include <vector>

namespace bridle::runner {

namespace {

constexpr std::size_t kAssumedColumns = 80;
constexpr std::string_view kCut = "...";

bool continues_character(char byte) { return (static_cast<unsigned char>(byte) & 0xC0) == 0x80; }

/// The first characters of the text that take at most `columns`.
std::string_view first_columns(std::string_view text, std::size_t columns) {
  std::size_t taken = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (continues_character(text[i])) continue;
    if (taken == columns) return text.substr(0, i);
    ++taken;
  }
  return text;
}

std::string two_digits(long long value) { return (value < 10 ? "0" : "") + std::to_string(value); }

std::string whole_seconds_text(std::chrono::steady_clock::duration span) {
  const long long seconds =
      std::max<long long>(0, std::chrono::duration_cast<std::chrono::seconds>(span).count());
  if (seconds < 60) return std::to_string(seconds) + "s";
  if (seconds < 3600) return std::to_string(seconds / 60) + "m" + two_digits(seconds % 60) + "s";
  return std::to_string(seconds / 3600) + "h" + two_digits(seconds % 3600 / 60) + "m";
}

}  // namespace

std::size_t text_columns(std::string_view text) {
  return static_cast<std::size_t>(
      std::ranges::count_if(text, [](char byte) { return !continues_character(byte); }));
}

std::string status_line(const RunProgress& progress, std::size_t columns) {
  const std::size_t room = (columns == 0 ? kAssumedColumns : columns) - 1;
  std::string line = "[" + std::to_string(progress.done) + "/" + std::to_string(progress.total) +
                     "] " + std::to_string(progress.failed) + " failed, " +
                     whole_seconds_text(progress.now - progress.run_started);
  if (text_columns(line) >= room) return std::string(first_columns(line, room));

  std::vector<RunningCase> running(progress.running.begin(), progress.running.end());
  std::ranges::stable_sort(running, {}, &RunningCase::started);
  for (std::size_t i = 0; i < running.size(); ++i) {
    const std::string separator = i == 0 ? "; running: " : ", ";
    const std::string time = " " + whole_seconds_text(progress.now - running[i].started);
    const std::size_t left = running.size() - i - 1;
    const std::string more = left == 0 ? "" : ", " + std::to_string(left) + " more";
    const std::size_t used =
        text_columns(line) + text_columns(separator) + text_columns(time) + text_columns(more);
    const std::size_t name = text_columns(running[i].name);
    if (used + name <= room) {
      line += separator + std::string(running[i].name) + time;
      continue;
    }
    // The longest-running case is named however little of its name fits;
    // the others are counted.
    if (i == 0 && used + kCut.size() + 1 <= room) {
      line += separator + std::string(first_columns(running[i].name, room - used - kCut.size())) +
              std::string(kCut) + time + more;
      return line;
    }
    const std::string counted = (i == 0 ? "; " : ", ") + std::to_string(running.size() - i) +
                                (i == 0 ? " running" : " more");
    if (text_columns(line) + text_columns(counted) <= room) line += counted;
    return line;
  }
  return line;
}

}  // namespace bridle::runner
