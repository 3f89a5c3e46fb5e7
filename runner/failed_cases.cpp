#include "runner/failed_cases.hpp"

#include <algorithm>

#include "bridle/platform/environment.hpp"
#include "bridle/platform/terminal.hpp"
#include "runner/whole_file.hpp"

namespace bridle::runner {

FailedCases::FailedCases(const RecordPlace& place)
    : path_(record_path(place)), subject_(record_subject(place)) {
  if (!path_) return;
  std::error_code failure;
  if (!std::filesystem::exists(*path_, failure)) {
    reading_ = Reading::missing;
    return;
  }
  auto names = read_record(read_whole(*path_), subject_);
  if (!names) {
    reading_ = Reading::unreadable;
    return;
  }
  reading_ = Reading::read;
  names_.insert(names->begin(), names->end());
}

FailedCases FailedCases::of_programs(const ForeignCases& cases) {
  RecordPlace place;
  // The same program however its path was written: `./t`, `t`, a link.
  for (const auto& program : cases.programs()) {
    std::error_code failure;
    const auto canonical = std::filesystem::weakly_canonical(program.path, failure);
    place.programs.push_back(failure ? program.path : canonical.generic_string());
  }
  place.xdg_cache_home = platform::environment_variable("XDG_CACHE_HOME").value_or("");
  // Windows has a profile directory where POSIX systems have a home.
  place.home = platform::environment_variable("HOME")
                   .or_else([] { return platform::environment_variable("USERPROFILE"); })
                   .value_or("");
  return FailedCases(place);
}

std::string FailedCases::none_to_run_note() const {
  switch (reading_) {
    case Reading::no_place:
      return "note: no failed case to run again: there is no cache directory to keep them in "
             "(set XDG_CACHE_HOME or HOME)\n";
    case Reading::missing:
      return "note: no failed case to run again: no earlier run of these programs is "
             "recorded\n";
    case Reading::unreadable:
      return "note: no failed case to run again: the record of the last run, " + path_->string() +
             ", could not be read\n";
    case Reading::read:
      break;
  }
  return "note: no failed case to run again: the last run of these programs had none\n";
}

RerunSelection FailedCases::select(CaseTable all, bool only_failed) const {
  if (!only_failed) return RerunSelection(all);
  std::vector<const CaseDescriptor*> chosen;
  for (const CaseDescriptor& descriptor : all)
    if (names_.contains(descriptor.name)) chosen.push_back(&descriptor);
  return RerunSelection(all, std::move(chosen));
}

std::function<bool(const CaseDescriptor&)> FailedCases::predicate() const {
  return [names = names_](const CaseDescriptor& descriptor) {
    return names.contains(descriptor.name);
  };
}

void FailedCases::keep(const std::vector<std::string>& failed) const {
  if (!path_) return;
  auto saved = save_record(*path_, record_text(subject_, unique_names(failed)));
  if (!saved) {
    (void)platform::write_all(
        platform::StdStream::error,
        "warning: the failed cases could not be kept for --rerun-failed: " + saved.error() + "\n");
  }
}

std::vector<std::string> unique_names(std::vector<std::string> names) {
  std::ranges::sort(names);
  names.erase(std::ranges::unique(names).begin(), names.end());
  return names;
}

}  // namespace bridle::runner
