#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>

#include "bridle/platform/memory.hpp"

// Linux 5.14 and later; older kernels answer EINVAL, which leaves the range to
// ordinary page faults.
#ifndef MADV_POPULATE_WRITE
#define MADV_POPULATE_WRITE 23
#endif

namespace bridle::platform {

void prefault_for_writing(char* begin, std::size_t size) {
  const auto page = static_cast<std::uintptr_t>(::sysconf(_SC_PAGESIZE));
  const auto start = (reinterpret_cast<std::uintptr_t>(begin) + page - 1) / page * page;
  const auto end = (reinterpret_cast<std::uintptr_t>(begin) + size) / page * page;
  if (end <= start) return;
  (void)::madvise(reinterpret_cast<void*>(start), end - start, MADV_POPULATE_WRITE);
}

}  // namespace bridle::platform
