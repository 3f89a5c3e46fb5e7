#include "bridle/platform/program_symbols.hpp"

#if defined(__linux__)
#include <elf.h>
#include <fcntl.h>
#include <link.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <optional>
#endif

namespace bridle::platform {

#if defined(__linux__)
namespace {

/// The program file, mapped read-only as a whole: the symbol tables are
/// read where they lie, with no copy of them (tens of megabytes in a large
/// program, which a worker's end cannot spend).
class MappedProgram {
 public:
  MappedProgram() {
    const int fd = ::open("/proc/self/exe", O_RDONLY | O_CLOEXEC);
    if (fd < 0) return;
    struct stat status {};
    if (::fstat(fd, &status) == 0 && status.st_size > 0) {
      void* mapped =
          ::mmap(nullptr, static_cast<std::size_t>(status.st_size), PROT_READ, MAP_PRIVATE, fd, 0);
      if (mapped != MAP_FAILED) {
        bytes_ = static_cast<const char*>(mapped);
        size_ = static_cast<std::size_t>(status.st_size);
      }
    }
    ::close(fd);
  }
  ~MappedProgram() {
    if (bytes_ != nullptr) ::munmap(const_cast<char*>(bytes_), size_);
  }
  MappedProgram(const MappedProgram&) = delete;
  MappedProgram& operator=(const MappedProgram&) = delete;

  /// `count` items of T at `offset`, or null where the file is shorter.
  template <typename T>
  const T* at(std::size_t offset, std::size_t count = 1) const {
    if (bytes_ == nullptr || offset > size_ || count > (size_ - offset) / sizeof(T)) {
      return nullptr;
    }
    return reinterpret_cast<const T*>(bytes_ + offset);
  }

 private:
  const char* bytes_ = nullptr;
  std::size_t size_ = 0;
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

/// The symbol's value when one of the table's is an object of that name
/// and size; its names are read only for objects of the size.
std::optional<ElfW(Addr)> object_in(const MappedProgram& program, const ElfW(Shdr) & table,
                                    const ElfW(Shdr) & names_section, std::string_view link_name,
                                    std::size_t size) {
  const std::size_t count = table.sh_size / sizeof(ElfW(Sym));
  const auto* symbols = program.at<ElfW(Sym)>(table.sh_offset, count);
  const auto* names = program.at<char>(names_section.sh_offset, names_section.sh_size);
  if (symbols == nullptr || names == nullptr) return std::nullopt;
  for (std::size_t i = 0; i < count; ++i) {
    const ElfW(Sym)& symbol = symbols[i];
    if (ELF64_ST_TYPE(symbol.st_info) != STT_OBJECT || symbol.st_size != size) continue;
    if (symbol.st_name >= names_section.sh_size) continue;
    const std::size_t room = names_section.sh_size - symbol.st_name;
    const char* name = names + symbol.st_name;
    if (::strnlen(name, room) == link_name.size() &&
        std::memcmp(name, link_name.data(), link_name.size()) == 0) {
      return symbol.st_value;
    }
  }
  return std::nullopt;
}

}  // namespace

const void* find_program_object(std::string_view link_name, std::size_t size) {
  const MappedProgram program;
  const auto* header = program.at<ElfW(Ehdr)>(0);
  if (header == nullptr || std::memcmp(header->e_ident, ELFMAG, SELFMAG) != 0 ||
      header->e_shentsize != sizeof(ElfW(Shdr))) {
    return nullptr;
  }
  const auto* sections = program.at<ElfW(Shdr)>(header->e_shoff, header->e_shnum);
  if (sections == nullptr) return nullptr;
  for (std::size_t i = 0; i < header->e_shnum; ++i) {
    const ElfW(Shdr)& table = sections[i];
    if (table.sh_type != SHT_SYMTAB || table.sh_link >= header->e_shnum) continue;
    if (auto value = object_in(program, table, sections[table.sh_link], link_name, size)) {
      return reinterpret_cast<const void*>(load_bias() + *value);
    }
  }
  return nullptr;
}
#else
const void* find_program_object(std::string_view, std::size_t) { return nullptr; }
#endif

}  // namespace bridle::platform
