// Cases whose names hold the characters that build tools treat specially
// (';', brackets, '%', a bracket argument's closing "]==]", spaces) or look
// like options, for the CTest discovery script. One is ignored and one is an integration case.
#include <array>

#include "bridle/harness/entry.hpp"
#include "bridle/harness/outcome.hpp"

namespace {

using bridle::CaseDescriptor;

void pass() {}

constexpr CaseDescriptor make(std::string_view name, bridle::CaseKind kind = bridle::CaseKind::unit,
                              bool ignore = false) {
  CaseDescriptor descriptor;
  descriptor.name = name;
  descriptor.source_path = "tests/odd_names_suite.cpp";
  descriptor.kind = kind;
  descriptor.ignore = ignore;
  descriptor.run = bridle::detail::run_body<pass>;
  return descriptor;
}

constexpr std::array kCases = {
    make("%3B stays"),  // looks like the script's own stand-in for ';'
    make("--"),         // ends the options
    make("--list"),     // an option of the program
    make("-x"),         // looks like an option
    make("100%"),       // the stand-ins' marker
    make("[in brackets]"),
    make("a;b"),  // a CMake list separator
    make("close]bracket", bridle::CaseKind::integration),
    make("ends]="),  // with "]=]" after it, would close the bracket early
    make("open[bracket", bridle::CaseKind::unit, true),  // an unmatched '[' joins list items
    make("plain"),
    make("two words"),
    make("x]==]y"),  // closes a "[==[" bracket argument
};

}  // namespace

int main(int argc, char** argv) { return bridle::harness_main(argc, argv, kCases); }
