#pragma once

#include <string>

namespace bridle {

/// Names the calling thread in abort reports; a worker takes its case's name.
/// A thread never named is "<unnamed>".
void set_thread_name(std::string name);
const std::string& thread_name();

}  // namespace bridle
