// Cases that do what a case must not: end the process, crash, hang, fail on
// threads of their own, spoil the shared streams. Each sits among cases that
// behave, which must not pay for it. Those that take POSIX calls are in a
// source of their own.
#include <chrono>
#include <cstdlib>
#include <exception>
#include <fstream>
#include <future>
#include <iostream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <thread>

#include "bridle/harness/check.hpp"
#include "bridle/harness/registry.hpp"

namespace {

// Keeps the compiler from seeing through the null pointer and the recursion.
volatile int* volatile null_pointer = nullptr;

volatile int deepest = 1 << 30;

int recurse(int depth) {
  volatile char frame[1024];
  frame[0] = static_cast<char>(depth);
  return (depth < deepest ? recurse(depth + 1) : 0) + frame[0];
}

void behave(const char* name) {
  std::cout << "behaving " << name << "\n";
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
}

}  // namespace

BRIDLE_CASE(good_1) { behave("1"); }
BRIDLE_CASE(good_2) { behave("2"); }
BRIDLE_CASE(good_3) { behave("3"); }
BRIDLE_CASE(good_4) { behave("4"); }
BRIDLE_CASE(good_5) { behave("5"); }
BRIDLE_CASE(good_6) { behave("6"); }

BRIDLE_CASE(bad_exit_0) {
  std::cout << "about to exit\n";
  std::exit(0);
}

BRIDLE_CASE(bad_exit_3) { std::exit(3); }

BRIDLE_CASE(bad_underscore_exit_0) { std::_Exit(0); }

BRIDLE_CASE(bad_null_write) {
  std::cout << "before the crash\n";
  *null_pointer = 1;
}

BRIDLE_CASE(bad_stack_overflow) { (void)recurse(0); }

BRIDLE_CASE(bad_abort) { std::abort(); }

BRIDLE_CASE(bad_terminate) { std::terminate(); }

BRIDLE_CASE(bad_check_on_thread) {
  std::thread helper([] { bridle::check(false, "checked on a helper thread"); });
  helper.join();
}

BRIDLE_CASE(bad_check_in_async) {
  auto result =
      std::async(std::launch::async, [] { bridle::check_eq(1, 2, "checked in an async task"); });
  result.get();
}

BRIDLE_CASE(bad_null_write_on_thread) {
  std::thread helper([] { *null_pointer = 2; });
  helper.join();
}

BRIDLE_CASE(bad_endless_loop) {
  std::cout << "looping" << std::endl;
  for (;;) std::this_thread::sleep_for(std::chrono::milliseconds(10));
}

BRIDLE_CASE(stream_a_spoils_the_streams) {
  std::cout << std::hex << std::showbase;
  std::cout.precision(2);
  std::cout.width(12);
  std::cout.fill('*');
  std::cout.setstate(std::ios::badbit);
}

BRIDLE_CASE(stream_b_prints_numbers) { std::cout << 255 << " " << 3.14159 << "\n"; }

BRIDLE_CASE(quiet_prints_without_line_end) { std::cout << "no line end"; }

// Texts that are not UTF-8 in every place a report quotes one: a case name,
// an ignore reason, and an exception's text in a should-panic mismatch.
static void odd_bytes_name_body() {}
static constexpr bridle::detail::Registration odd_bytes_name_registration{bridle::case_descriptor(
    "odd_bytes_name_\xff", __FILE__, __LINE__, 1, nullptr, {}, &odd_bytes_name_body)};
[[maybe_unused]] static const bool odd_bytes_name_registered =
    bridle::detail::register_case(odd_bytes_name_registration);

BRIDLE_CASE(odd_bytes_ignore_reason, .ignore = true, .ignore_reason = "needs \xfe\xff") {}

BRIDLE_CASE(odd_bytes_panic_text, .should_panic = bridle::panics_with("wanted")) {
  throw std::runtime_error("unexpected \xc3");
}

// A program that a case starts is not a worker, whatever its parent was.
BRIDLE_CASE(quiet_worker_mark_is_gone) {
  bridle::check(std::getenv("HARNESS_WORKER") == nullptr, "the worker's mark is left");
}

// Reports reach standard output while the run goes on, not only at its end:
// this case waits for the report of the case before it in the file that
// standard output goes to, named by the test that runs it.
BRIDLE_CASE(quiet_sees_earlier_reports) {
  const char* report = std::getenv("MISBEHAVING_REPORT_FILE");
  if (report == nullptr) return;
  for (int tries = 0; tries < 1000; ++tries) {
    std::ifstream file(report, std::ios::binary);
    std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    if (text.find("test good_1 ... ok\n") != std::string::npos) return;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  bridle::check(false, "the report of good_1 is not out while the next case runs");
}
