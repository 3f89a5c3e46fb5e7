#include "bridle/harness/registry.hpp"

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <deque>
#include <tuple>
#include <vector>

#include "bridle/harness/entry.hpp"
#include "bridle/harness/entry/entry_options.hpp"
#include "bridle/harness/entry/registered_table.hpp"
#include "bridle/harness/row_cases.hpp"
#include "bridle/platform/process.hpp"
#include "bridle/platform/terminal.hpp"

namespace bridle {
namespace {

/// Where a table of cases with no rows was defined.
struct EmptyTable {
  std::string name;
  std::string file;
  unsigned line = 0;
};

struct Registry {
  std::vector<const CaseDescriptor*> cases;
  std::vector<EmptyTable> empty_tables;
  std::atomic<bool> taken{false};
};

// Built on first use: registrations run during static initialisation, in no
// particular order of translation units.
Registry& registry() {
  // A function-local static is initialised the first time control reaches it, so whichever
  // registration runs first finds the vector ready.
  static Registry instance;
  return instance;
}

// Gives "path:line", for example "sort_test.cpp:12", for use in error messages.
std::string position(const CaseDescriptor& descriptor) {
  return std::string(descriptor.source_path) + ":" + std::to_string(descriptor.start_line);
}

bool holds_control_character(std::string_view name) {
  return std::ranges::any_of(name, [](char c) {
    // Without the cast, bytes of UTF-8 text above 0x7F would be negative where char is signed and
    // would count as control characters.
    auto byte = static_cast<unsigned char>(c);
    return byte < 0x20 || byte == 0x7F;
  });
}

constexpr std::string_view kNoCaseWarning =
    "warning: this program has no case: none was registered (a linker leaves out the cases of a "
    "static library unless the library is linked whole, as bridle_keep_cases does)\n";

}  // namespace

// Returns true so that a static bool can be initialised with the call, which is what makes it run
// before `main`.
bool detail::register_case(const Registration& registration) noexcept {
  Registry& shared = registry();
  // Once the cases are taken, a new one would miss the name checks and the sort.
  if (shared.taken.load()) {
    (void)platform::write_all(platform::StdStream::error,
                              "error: the case `" + std::string(registration.descriptor.name) +
                                  "` at " + position(registration.descriptor) +
                                  " was registered after the program had started (from a "
                                  "library loaded late?)\n");
    // Ends at once, without static destructors or exit handlers.
    std::_Exit(101);
  }
  shared.cases.push_back(&registration.descriptor);
  return true;
}

bool detail::register_rows(std::string_view name, std::string_view file, unsigned line,
                           unsigned column, CaseOptions options, RowBody body,
                           std::vector<std::string> labels) noexcept {
  // Stable storage: the table views each registration, and its name, where
  // it stands.
  static std::deque<std::string> names;
  static std::deque<Registration> registrations;
  if (labels.empty() && !options.allow_empty) {
    registry().empty_tables.push_back({std::string(name), std::string(file), line});
  }
  for (std::size_t row = 0; row < labels.size(); ++row) {
    const std::string& row_name = names.emplace_back(std::string(name) + "[" + labels[row] + "]");
    Registration& registration = registrations.emplace_back(
        Registration{case_descriptor(row_name, file, line, column, nullptr, options)});
    registration.descriptor.end_column = column + static_cast<unsigned>(name.size());
    registration.descriptor.row_body = body;
    registration.descriptor.row = row;
    register_case(registration);
  }
  return true;
}

std::expected<CaseTable, std::string> take_registered_cases() {
  Registry& shared = registry();
  shared.taken.store(true);
  std::vector<const CaseDescriptor*>& cases = shared.cases;
  for (const CaseDescriptor* descriptor : cases) {
    if (descriptor->name.empty()) {
      return std::unexpected("the case at " + position(*descriptor) + " has an empty name");
    }
    if (holds_control_character(descriptor->name)) {
      return std::unexpected("the name of the case at " + position(*descriptor) +
                             " holds a line break or another control character");
    }
  }
  if (auto& empty = shared.empty_tables; !empty.empty()) {
    const EmptyTable& first = *std::ranges::min_element(
        empty, {}, [](const EmptyTable& table) { return std::tie(table.file, table.line); });
    return std::unexpected("the case table `" + first.name + "` at " + first.file + ":" +
                           std::to_string(first.line) +
                           " has no rows, so no case runs from it (`.allow_empty = true` "
                           "allows that)");
  }
  // Ties (a name given twice) in source order, so that the message is always
  // the same.
  std::ranges::sort(cases, [](const CaseDescriptor* a, const CaseDescriptor* b) {
    if (int order = a->name.compare(b->name); order != 0) return order < 0;
    return std::tie(a->source_path, a->start_line) < std::tie(b->source_path, b->start_line);
  });
  auto twin = std::ranges::adjacent_find(
      cases, {}, [](const CaseDescriptor* descriptor) { return descriptor->name; });
  if (twin != cases.end()) {
    return std::unexpected("two cases are named `" + std::string((*twin)->name) + "`, at " +
                           position(**twin) + " and " + position(**std::next(twin)));
  }
  return CaseTable(cases);
}

int registered_main(int argc, char** argv) { return registered_main(argc, argv, nullptr); }

// A bad table ends with status 101 before the harness starts, while an empty one only draws a
// warning and the run goes on.
int registered_main(int argc, char** argv, RunPrecondition precondition) {
  auto table = take_registered_cases();
  if (!table) {
    (void)platform::write_all(platform::StdStream::error, "error: " + table.error() + "\n");
    return 101;
  }
  if (table->empty()) {
    // Most often cases that were defined, but in a static library whose
    // object files the linker left out.
    (void)platform::write_all(platform::StdStream::error, std::string(kNoCaseWarning));
  }
  return harness_main(platform::process_arguments(argc, argv), *table, RunOptions{}, precondition);
}

}  // namespace bridle
