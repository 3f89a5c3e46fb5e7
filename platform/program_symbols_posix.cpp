#include "bridle/platform/program_symbols.hpp"

#if defined(__linux__)
#include <elf.h>
#include <fcntl.h>
#include <link.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <vector>
#endif

namespace bridle::platform {

#if defined(__linux__)
namespace {

/// Closes the descriptor as it goes.
struct ReadOnlyFile {
  int fd;
  explicit ReadOnlyFile(const char* path) : fd(::open(path, O_RDONLY | O_CLOEXEC)) {}
  ~ReadOnlyFile() {
    if (fd >= 0) ::close(fd);
  }
  ReadOnlyFile(const ReadOnlyFile&) = delete;
  ReadOnlyFile& operator=(const ReadOnlyFile&) = delete;

  bool read_at(void* into, std::size_t size, off_t offset) const {
    auto* bytes = static_cast<char*>(into);
    while (size > 0) {
      const ssize_t got = ::pread(fd, bytes, size, offset);
      if (got <= 0) return false;
      bytes += got;
      size -= static_cast<std::size_t>(got);
      offset += got;
    }
    return true;
  }
};

/// The distance between the addresses the program file gives and those
/// it was loaded at (a position-independent program's); the first object
/// the loader lists is the program itself.
ElfW(Addr) load_bias() {
  ElfW(Addr) bias = 0;
  ::dl_iterate_phdr(
      [](dl_phdr_info* info, std::size_t, void* found) {
        *static_cast<ElfW(Addr)*>(found) = info->dlpi_addr;
        return 1;
      },
      &bias);
  return bias;
}

}  // namespace

const void* find_program_object(std::string_view link_name) {
  const ReadOnlyFile program("/proc/self/exe");
  if (program.fd < 0) return nullptr;
  ElfW(Ehdr) header;
  if (!program.read_at(&header, sizeof header, 0) ||
      std::memcmp(header.e_ident, ELFMAG, SELFMAG) != 0 ||
      header.e_shentsize != sizeof(ElfW(Shdr))) {
    return nullptr;
  }
  std::vector<ElfW(Shdr)> sections(header.e_shnum);
  if (!program.read_at(sections.data(), sections.size() * sizeof(ElfW(Shdr)),
                       static_cast<off_t>(header.e_shoff))) {
    return nullptr;
  }
  for (const ElfW(Shdr) & table : sections) {
    if (table.sh_type != SHT_SYMTAB || table.sh_link >= sections.size()) continue;
    const ElfW(Shdr)& names_section = sections[table.sh_link];
    std::vector<ElfW(Sym)> symbols(table.sh_size / sizeof(ElfW(Sym)));
    std::string names(names_section.sh_size, '\0');
    if (!program.read_at(symbols.data(), symbols.size() * sizeof(ElfW(Sym)),
                         static_cast<off_t>(table.sh_offset)) ||
        !program.read_at(names.data(), names.size(), static_cast<off_t>(names_section.sh_offset))) {
      return nullptr;
    }
    for (const ElfW(Sym) & symbol : symbols) {
      if (ELF64_ST_TYPE(symbol.st_info) != STT_OBJECT || symbol.st_name >= names.size()) continue;
      if (std::string_view(names.c_str() + symbol.st_name) == link_name) {
        return reinterpret_cast<const void*>(load_bias() + symbol.st_value);
      }
    }
  }
  return nullptr;
}
#else
const void* find_program_object(std::string_view) { return nullptr; }
#endif

}  // namespace bridle::platform
