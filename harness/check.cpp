#include "bridle/harness/check.hpp"

#include <exception>

#include "bridle/harness/backtrace.hpp"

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
    throw;
  } catch (const std::exception& error) {
    text += ": " + std::string(error.what());
  } catch (...) {
  }
  return text;
}

std::string detail::comparison_failure(std::string_view op, std::string_view left,
                                       std::string_view right, std::string_view message) {
  std::string text = "assertion `left " + std::string(op) + " right` failed";
  if (!message.empty()) text += ": " + std::string(message);
  return text + "\n  left: " + std::string(left) + "\n right: " + std::string(right);
}

}  // namespace bridle
