#include "bridle/harness/registry.hpp"

#include <algorithm>
#include <atomic>
#include <cstdlib>

#include "bridle/harness/entry.hpp"
#include "bridle/platform/process.hpp"
#include "bridle/platform/terminal.hpp"

namespace harness {
namespace {

struct Registry {
  std::vector<Registration> cases;
  std::atomic<bool> taken{false};
};

// Built on first use: registrations run during static initialisation, in no
// particular order of translation units.
Registry& registry() {
  static Registry instance;
  return instance;
}

std::string position(const Registration& registration) {
  return std::string(registration.file) + ":" + std::to_string(registration.line);
}

bool holds_control_character(std::string_view name) {
  return std::ranges::any_of(name, [](char c) {
    auto byte = static_cast<unsigned char>(c);
    return byte < 0x20 || byte == 0x7F;
  });
}

CaseDescriptor describe(const Registration& registration) {
  CaseDescriptor descriptor;
  descriptor.name = registration.name;
  descriptor.source_path = registration.file;
  descriptor.start_line = registration.line;
  descriptor.start_column = registration.column;
  descriptor.end_line = registration.line;
  descriptor.end_column = registration.column + static_cast<unsigned>(registration.name.size());
  descriptor.ignore = registration.options.ignore;
  descriptor.ignore_reason = registration.options.ignore_reason;
  descriptor.should_panic = registration.options.should_panic;
  descriptor.kind = registration.options.kind;
  descriptor.benchmark = registration.options.benchmark;
  descriptor.run = registration.run;
  return descriptor;
}

}  // namespace

bool register_case(const Registration& registration) noexcept {
  Registry& shared = registry();
  if (shared.taken.load()) {
    (void)platform::write_all(platform::StdStream::error,
                              "error: the case `" + std::string(registration.name) + "` at " +
                                  position(registration) +
                                  " was registered after the program had started (from a "
                                  "library loaded late?)\n");
    std::_Exit(101);
  }
  shared.cases.push_back(registration);
  return true;
}

std::expected<std::vector<CaseDescriptor>, std::string> take_registered_cases() {
  Registry& shared = registry();
  shared.taken.store(true);
  std::vector<Registration> cases = shared.cases;
  for (const Registration& registration : cases) {
    if (registration.name.empty()) {
      return std::unexpected("the case at " + position(registration) + " has an empty name");
    }
    if (holds_control_character(registration.name)) {
      return std::unexpected("the name of the case at " + position(registration) +
                             " holds a line break or another control character");
    }
  }
  std::ranges::stable_sort(cases, {}, &Registration::name);
  auto twin = std::ranges::adjacent_find(cases, {}, &Registration::name);
  if (twin != cases.end()) {
    return std::unexpected("two cases are named `" + std::string(twin->name) + "`, at " +
                           position(*twin) + " and " + position(*std::next(twin)));
  }
  std::vector<CaseDescriptor> table;
  table.reserve(cases.size());
  for (const Registration& registration : cases) table.push_back(describe(registration));
  return table;
}

int registered_main(int argc, char** argv) {
  auto table = take_registered_cases();
  if (!table) {
    (void)platform::write_all(platform::StdStream::error, "error: " + table.error() + "\n");
    return 101;
  }
  return harness_main(platform::process_arguments(argc, argv), *table);
}

}  // namespace harness
