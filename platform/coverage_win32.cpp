#include "bridle/platform/coverage.hpp"

namespace bridle::platform {

// Not done on Windows: MinGW links gcov's runtime into the executable
// without exporting it, so that GetProcAddress cannot find it, and a weak
// reference that no definition meets is not dependably null in a PE link.
// The counters of a process that ends without an ordinary exit (a worker,
// which ends as Windows' end_this_process does) are not written there.
void write_coverage_counters() {}

// Its workers write none; where they would go is no matter.
std::vector<std::pair<std::string, std::string>> coverage_paths_for_child() { return {}; }

// Windows starts every worker anew: none is forked.
void name_coverage_file_after_fork() {}

}  // namespace bridle::platform
