/*
 * Turns failed checks into a thrown `CaseFailure`. The assertion and comparison helpers only build
 * the text and end in `fail`, which adds the position and, when enabled, a backtrace, then throws.
 * The position is handed through unchanged, so it stays the one the check was given.
 */
#include "bridle/harness/check.hpp"

#include <exception>

#include "bridle/harness/execution/backtrace_text.hpp"

namespace bridle {

void fail(std::string text, std::source_location where) {
  CaseFailure failure{std::move(text), where, {}};
  // The stack is only readable here, before unwinding starts.
  if (backtraces_enabled()) failure.backtrace = backtrace_text();
  throw failure;
}

void detail::fail_with_message(std::string text, std::string_view message,
                               std::source_location where) {
  if (!message.empty()) text += ": " + std::string(message);
  fail(std::move(text), where);
}

std::string detail::current_exception_text() {
  std::string text = "`" + platform::current_exception_type_name() + "`";
  try {
    // Rethrows the exception being handled to learn its type, so this may only run inside a catch
    // handler; with no exception active, `throw;` ends the program.
    throw;
  } catch (const std::exception& error) {
    text += ": " + std::string(error.what());
  } catch (...) {
  }
  return text;
}

void detail::fail_assertion(std::string_view condition_text, std::source_location where) {
  if (condition_text.empty()) fail("assertion failed", where);
  fail("assertion failed: " + std::string(condition_text), where);
}

int detail::compare_c_strings(const char* left, const char* right) {
  // Null against "a" gives 0 - 1 = -1, and two nulls give 0, so they compare equal and no null
  // reaches `string_view`.
  if (left == nullptr || right == nullptr) return (left != nullptr) - (right != nullptr);
  return std::string_view(left).compare(right);
}

void detail::fail_comparison(std::string_view op, const std::string& left, const std::string& right,
                             std::string_view message, std::source_location where) {
  std::string text = "assertion `left " + std::string(op) + " right` failed";
  if (!message.empty()) text += ": " + std::string(message);
  fail(text + "\n  left: " + left + "\n right: " + right, where);
}

}  // namespace bridle
