#include <windows.h>

#include "bridle/platform/handle_win32.hpp"
#include "bridle/platform/mapped_words.hpp"

namespace bridle::platform {

std::expected<MappedWords, PlatformError> MappedWords::create(const std::filesystem::path& path,
                                                              std::size_t count) {
  Handle file(CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE,
                          FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                          CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file.valid()) return std::unexpected(last_error("CreateFileW"));
  // An empty file cannot be mapped, so no words means no view.
  if (count == 0) return MappedWords(nullptr, 0);
  const unsigned long long bytes = count * sizeof(std::uint64_t);
  // Creating the mapping also grows the file to this size, passed as two 32-bit halves: 2^30 words
  // are 8 GiB, so high 2 and low 0.
  Handle mapping(CreateFileMappingW(file.get(), nullptr, PAGE_READWRITE,
                                    static_cast<DWORD>(bytes >> 32), static_cast<DWORD>(bytes),
                                    nullptr));
  // Failure is null here, unlike CreateFileW's INVALID_HANDLE_VALUE.
  if (mapping.get() == nullptr) return std::unexpected(last_error("CreateFileMappingW"));
  // The view keeps the mapping, and the mapping the file, open by itself.
  void* view = MapViewOfFile(mapping.get(), FILE_MAP_WRITE, 0, 0, 0);
  if (view == nullptr) return std::unexpected(last_error("MapViewOfFile"));
  return MappedWords(static_cast<std::uint64_t*>(view), count);
}

std::expected<MappedWords, PlatformError> MappedWords::create_shared(std::size_t) {
  return std::unexpected(make_error("fork", ERROR_NOT_SUPPORTED));
}

void MappedWords::release() noexcept {
  if (words_ != nullptr) UnmapViewOfFile(words_);
  words_ = nullptr;
}

}  // namespace bridle::platform
