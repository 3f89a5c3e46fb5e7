#pragma once

#include <cstddef>
#include <string_view>

namespace bridle::platform {

/// Where an object of this program (not of a shared library it loads) is
/// in memory, found by its link name (mangled) and its size in bytes in the
/// program file's own symbol table, which lists objects of internal linkage
/// too; null where the table has no such object (a stripped program) or
/// cannot be read. Read from the file at each call, mapped and not copied,
/// looking at the names of objects of that size alone: for a question
/// asked once, at most once a process.
///
/// On POSIX systems whose programs are ELF files (Linux); elsewhere, and on
/// Windows, always null.
const void* find_program_object(std::string_view link_name, std::size_t size);

}  // namespace bridle::platform
