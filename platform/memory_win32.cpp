#include "bridle/platform/memory.hpp"

namespace bridle::platform {

// Committed memory on Windows is backed on first touch with no cheaper bulk
// call for private pages; the hint does nothing here.
void prefault_for_writing(char*, std::size_t) {}

}  // namespace bridle::platform
