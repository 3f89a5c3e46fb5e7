#pragma once

#include <string_view>

namespace bridle::platform {

/// Where an object of this program (not of a shared library it loads) is
/// in memory, found by its link name (mangled) in the program file's own
/// symbol table, which lists objects of internal linkage too; null where
/// the table has none of that name (a stripped program) or cannot be read.
/// Read from the file at each call: for a question asked once.
///
/// On POSIX systems whose programs are ELF files (Linux); elsewhere, and on
/// Windows, always null.
const void* find_program_object(std::string_view link_name);

}  // namespace bridle::platform
