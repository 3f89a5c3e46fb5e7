#include <cstdlib>

#include "bridle/platform/this_process.hpp"

namespace bridle::platform {

// The exit handlers flush the streams and hold an interrupted process.
void end_this_process(int status) { std::exit(status); }

}  // namespace bridle::platform
