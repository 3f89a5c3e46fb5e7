#include "runner/failure_record.hpp"

#include <algorithm>
#include <cstdio>
#include <fstream>

#include "bridle/harness/text/siphash.hpp"
#include "bridle/platform/process.hpp"

namespace bridle::runner {

namespace {

constexpr std::string_view kForm = "bridle failed cases 1";
constexpr std::string_view kSubjectMark = "of ";
constexpr std::string_view kFailedMark = "failed ";

std::string escaped(std::string_view text) {
  std::string out;
  for (const char c : text) {
    if (c == '\\') {
      out += "\\\\";
    } else if (c == '\n') {
      out += "\\n";
    } else if (c == '\r') {
      out += "\\r";
    } else {
      out += c;
    }
  }
  return out;
}

std::optional<std::string> unescaped(std::string_view text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '\\') {
      out += text[i];
      continue;
    }
    if (++i == text.size()) return std::nullopt;
    switch (text[i]) {
      case '\\':
        out += '\\';
        break;
      case 'n':
        out += '\n';
        break;
      case 'r':
        out += '\r';
        break;
      default:
        return std::nullopt;
    }
  }
  return out;
}

std::string hex16(std::uint64_t value) {
  char digits[17];
  std::snprintf(digits, sizeof digits, "%016llx", static_cast<unsigned long long>(value));
  return digits;
}

}  // namespace

std::vector<std::string> record_subject(const RecordPlace& place) {
  if (place.build_directory) return {place.build_directory->generic_string()};
  std::vector<std::string> programs = place.programs;
  std::ranges::sort(programs);
  programs.erase(std::ranges::unique(programs).begin(), programs.end());
  return programs;
}

std::optional<std::filesystem::path> record_path(const RecordPlace& place) {
  if (place.build_directory) return *place.build_directory / ".bridle" / "failed-cases";
  std::filesystem::path cache;
  // A relative XDG_CACHE_HOME is to be ignored, as an unset one.
  if (!place.xdg_cache_home.empty() && std::filesystem::path(place.xdg_cache_home).is_absolute()) {
    cache = place.xdg_cache_home;
  } else if (!place.home.empty()) {
    cache = std::filesystem::path(place.home) / ".cache";
  } else {
    return std::nullopt;
  }
  SipHasher13 hasher;
  for (const auto& program : record_subject(place)) {
    hasher.write(program);
    // A separator no path holds, so that ("ab", "c") is not ("a", "bc").
    hasher.write(std::string_view("\0", 1));
  }
  return cache / "bridle" / ("failed-" + hex16(hasher.finish()));
}

std::string record_text(const std::vector<std::string>& subject,
                        const std::vector<std::string>& failed) {
  std::string text = std::string(kForm) + "\n";
  for (const auto& each : subject) text += std::string(kSubjectMark) + escaped(each) + "\n";
  for (const auto& name : failed) text += std::string(kFailedMark) + escaped(name) + "\n";
  return text;
}

std::optional<std::vector<std::string>> read_record(std::string_view text,
                                                    const std::vector<std::string>& subject) {
  // Every line ends: a record without its last line end was cut short.
  if (!text.ends_with('\n')) return std::nullopt;
  std::vector<std::string> read_subject;
  std::vector<std::string> failed;
  bool first = true;
  while (!text.empty()) {
    const auto end = text.find('\n');
    const std::string_view line = text.substr(0, end);
    text.remove_prefix(end + 1);
    if (first) {
      if (line != kForm) return std::nullopt;
      first = false;
      continue;
    }
    const bool of = line.starts_with(kSubjectMark);
    if (!of && !line.starts_with(kFailedMark)) return std::nullopt;
    // The subject comes first, whole.
    if (of && !failed.empty()) return std::nullopt;
    auto value = unescaped(line.substr(of ? kSubjectMark.size() : kFailedMark.size()));
    if (!value) return std::nullopt;
    (of ? read_subject : failed).push_back(std::move(*value));
  }
  if (first || read_subject != subject) return std::nullopt;
  return failed;
}

std::expected<void, std::string> save_record(const std::filesystem::path& path,
                                             std::string_view text) {
  std::error_code failure;
  std::filesystem::create_directories(path.parent_path(), failure);
  if (failure) return std::unexpected(path.parent_path().string() + ": " + failure.message());
  // Beside the record, so that the rename stays on one file system; named
  // by the process, so that two runs ending together do not write into one.
  auto temporary = path;
  temporary += ".new-" + std::to_string(platform::current_process_id());
  {
    std::ofstream file(temporary, std::ios::binary | std::ios::trunc);
    file.write(text.data(), static_cast<std::streamsize>(text.size()));
    file.close();
    if (!file) {
      std::filesystem::remove(temporary, failure);
      return std::unexpected(temporary.string() + ": cannot be written");
    }
  }
  std::filesystem::rename(temporary, path, failure);
  if (failure) {
    std::error_code ignored;
    std::filesystem::remove(temporary, ignored);
    return std::unexpected(path.string() + ": " + failure.message());
  }
  return {};
}

}  // namespace bridle::runner
