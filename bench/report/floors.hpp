#pragma once

#include <cstddef>

namespace bench {

/// Seconds per case of the least a thread-per-case design must do: create a
/// thread with a 2 MiB stack, name it, hand a result back through the result
/// queue, and join it; with up to `in_flight` such threads at once.
double thread_floor_per_case(std::size_t cases, std::size_t in_flight);

/// Seconds per child started with three pipes, drained and waited for: through
/// the project's process layer, and with bare posix_spawn.
double spawn_through_process_layer(const char* program, std::size_t children);
double spawn_bare(const char* program, std::size_t children);

/// Seconds to read `bytes` bytes of a child's standard output into one
/// buffer allocated ahead, backed with memory as it fills: the least any
/// capture of that output can cost, though it needs the size in advance.
double capture_into_one_buffer(std::size_t bytes);

}  // namespace bench
