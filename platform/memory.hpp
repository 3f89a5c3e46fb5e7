#pragma once

#include <cstddef>

namespace bridle::platform {

/// Asks the system to back a freshly allocated range with memory now, in one
/// call, instead of one page fault per page as the range is first written.
/// Only a hint: where the system has no such call, it does nothing. Worth it
/// for ranges of megabytes that are about to be filled whole.
void prefault_for_writing(char* begin, std::size_t size);

}  // namespace bridle::platform
