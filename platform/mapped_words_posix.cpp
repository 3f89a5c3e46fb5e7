#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include "bridle/platform/fd_posix.hpp"
#include "bridle/platform/mapped_words.hpp"

namespace bridle::platform {

std::expected<MappedWords, PlatformError> MappedWords::create(const std::filesystem::path& path,
                                                              std::size_t count) {
  Fd file(::open(path.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0600));
  if (!file.valid()) return std::unexpected(last_error("open"));
  // mmap refuses a length of zero, so no words means an empty file and no mapping.
  if (count == 0) return MappedWords(nullptr, 0);
  const std::size_t bytes = count * sizeof(std::uint64_t);
  // The new file is empty; growing it supplies the zeros, and touching a mapped page beyond the
  // file's end would raise SIGBUS.
  if (::ftruncate(file.get(), static_cast<off_t>(bytes)) != 0) {
    return std::unexpected(last_error("ftruncate"));
  }
  // The pages are the file's own: they outlive this process's end.
  void* mapped = ::mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_SHARED, file.get(), 0);
  if (mapped == MAP_FAILED) return std::unexpected(last_error("mmap"));
  return MappedWords(static_cast<std::uint64_t*>(mapped), count);
}

std::expected<MappedWords, PlatformError> MappedWords::create_shared(std::size_t count) {
  if (count == 0) return MappedWords(nullptr, 0);
  const std::size_t bytes = count * sizeof(std::uint64_t);
  void* mapped = ::mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
  if (mapped == MAP_FAILED) return std::unexpected(last_error("mmap"));
  return MappedWords(static_cast<std::uint64_t*>(mapped), count);
}

void MappedWords::release() noexcept {
  if (words_ != nullptr) ::munmap(words_, count_ * sizeof(std::uint64_t));
  words_ = nullptr;
}

}  // namespace bridle::platform
