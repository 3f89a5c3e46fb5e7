#include "bridle/platform/program_symbols.hpp"

namespace bridle::platform {

// A PE program keeps no symbol table of its objects at run time (debug
// information, where there is any, is elsewhere): nothing is found.
const void* find_program_object(std::string_view, std::size_t) { return nullptr; }

}  // namespace bridle::platform
