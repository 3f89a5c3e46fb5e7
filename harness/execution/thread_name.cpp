/*
 * Keeps the name in thread-local storage, so each thread sets and reads only its own.
 */
#include "bridle/harness/execution/thread_name.hpp"

namespace bridle {
namespace {

thread_local std::string current_thread_name = "<unnamed>";

}  // namespace

void set_thread_name(std::string name) { current_thread_name = std::move(name); }

const std::string& thread_name() { return current_thread_name; }

}  // namespace bridle
