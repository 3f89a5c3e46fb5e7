// Cases that show every way a case can end, for the harness's end-to-end tests.
// SAMPLE_SLEEP_MS: how long the sleeping cases sleep; SAMPLE_WARN_MS: the warning interval.
#include <array>
#include <chrono>
#include <cstdlib>
#include <iostream>
#include <stdexcept>
#include <string>
#include <thread>

#include "bridle/harness/check.hpp"
#include "bridle/harness/entry/entry_options.hpp"
#include "bridle/harness/outcome.hpp"
#include "bridle/platform/process.hpp"

namespace {

using bridle::CaseDescriptor;
using bridle::Outcome;

std::chrono::milliseconds sleep_time() {
  const char* value = std::getenv("SAMPLE_SLEEP_MS");
  return std::chrono::milliseconds(value != nullptr ? std::atoi(value) : 300);
}

Outcome pass_plain() { return {}; }
Outcome pass_prints() {
  std::cout << "hello from pass_prints\n";
  return {};
}
Outcome fail_assert() {
  bridle::check_eq(1, 0);
  return {};
}
Outcome fail_prints() {
  std::cout << "before failing\n";
  std::cerr << "on stderr\n";
  bridle::fail("custom failure");
}
Outcome sleep_then_pass() {
  std::this_thread::sleep_for(sleep_time());
  return {};
}
/// Throws from its destructor while an abort unwinds the stack: an abort
/// that cannot be caught.
struct ThrowsWhileUnwinding {
  ~ThrowsWhileUnwinding() noexcept(false) {
    throw std::runtime_error("second abort while unwinding");
  }
};

Outcome abort_uncatchable() {
  std::cout << "partial output\n";
  ThrowsWhileUnwinding guard;
  bridle::fail("first abort");
}

/// Every byte value from 0x00 to 0xFF, then a failure, so that reports show it.
Outcome print_every_byte() {
  std::string bytes;
  for (int value = 0; value < 256; ++value) bytes += static_cast<char>(value);
  std::cout << bytes;
  bridle::fail("after every byte");
}

/// Text that could end a CDATA section, open an instruction or colour a
/// terminal, then a failure.
Outcome print_xml_hazards() {
  std::cout
      << "x]]>y\n<?php\n<![CDATA[z\n<![CDATA[\na\r\nb\rc\n\x1b[31mred\x1b[0m \xEF\xBF\xBE\n\n";
  bridle::fail("hazards \"quoted\" <tag> & more");
}

Outcome invalid_utf8() {
  std::cout << "bad \xFF byte\n";
  bridle::fail("after bad bytes");
}

constexpr CaseDescriptor make(std::string_view name, bridle::RunOperation run) {
  CaseDescriptor descriptor;
  descriptor.name = name;
  descriptor.source_path = "tests/sample_suite.cpp";
  descriptor.start_line = 1;
  descriptor.start_column = 1;
  descriptor.end_line = 1;
  descriptor.end_column = 1 + static_cast<unsigned>(name.size());
  descriptor.kind = bridle::CaseKind::integration;
  descriptor.run = run;
  return descriptor;
}

constexpr CaseDescriptor ignored(CaseDescriptor descriptor, bridle::OptionalText reason) {
  descriptor.ignore = true;
  descriptor.ignore_reason = reason;
  return descriptor;
}

constexpr CaseDescriptor expecting_abort(CaseDescriptor descriptor) {
  descriptor.should_panic.mode = bridle::ShouldPanic::Mode::yes;
  return descriptor;
}

constexpr CaseDescriptor benchmark(CaseDescriptor descriptor) {
  descriptor.benchmark = true;
  return descriptor;
}

constexpr std::array kCases = {
    make("abort_uncatchable", abort_uncatchable),
    benchmark(make("bench_plain", pass_plain)),
    make("fail_assert", fail_assert),
    make("fail_prints", fail_prints),
    make("fail_utf8", invalid_utf8),
    ignored(make("ignore_plain", pass_plain), {}),
    ignored(make("ignore_reason", pass_plain), "takes too long"),
    expecting_abort(make("panic_expected", fail_assert)),
    expecting_abort(make("panic_missing", pass_plain)),
    make("pass_plain", pass_plain),
    make("print_every_byte", print_every_byte),
    make("print_xml_hazards", print_xml_hazards),
    make("pass_prints", pass_prints),
    make("sleep_a", sleep_then_pass),
    make("sleep_b", sleep_then_pass),
};

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> arguments = bridle::platform::process_arguments(argc, argv);
  bridle::RunOptions options;
  if (const char* warn = std::getenv("SAMPLE_WARN_MS")) {
    options.long_running_after = std::chrono::milliseconds(std::atoi(warn));
  }
  return bridle::harness_main(arguments, kCases, options);
}
