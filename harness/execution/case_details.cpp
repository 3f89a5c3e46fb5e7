#include "bridle/harness/execution/case_details.hpp"

#include <utility>

namespace bridle {
namespace {

// A case's body and the runner that judges it share its thread.
thread_local std::string attached;

}  // namespace

void attach_case_details(std::string details) { attached = std::move(details); }

std::string take_case_details() { return std::exchange(attached, {}); }

}  // namespace bridle
