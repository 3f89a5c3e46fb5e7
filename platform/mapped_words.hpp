#pragma once

#include <cstddef>
#include <cstdint>
#include <expected>
#include <filesystem>

#include "bridle/platform/platform_error.hpp"

namespace bridle::platform {

/// 64-bit words kept in a file that this process maps into its memory: a
/// store is a plain memory write, with no system call, and is in the file
/// for any process that reads it, even one that reads after this process
/// has died, however it died. The file starts as zeros.
class MappedWords {
 public:
  /// Creates the file at `path` with room for `count` words and maps it.
  static std::expected<MappedWords, PlatformError> create(const std::filesystem::path& path,
                                                          std::size_t count);
  /// `count` words in no file, shared with every process this one forks
  /// from now on: what a forked child stores, this process reads, even
  /// after the child has died. Where processes are not forked, an error.
  static std::expected<MappedWords, PlatformError> create_shared(std::size_t count);

  MappedWords(MappedWords&& other) noexcept;
  MappedWords& operator=(MappedWords&& other) noexcept;
  MappedWords(const MappedWords&) = delete;
  MappedWords& operator=(const MappedWords&) = delete;
  /// Unmaps the words; the file stays.
  ~MappedWords();

  std::size_t size() const { return count_; }
  /// Stores one word; any thread may, and a word is never seen half-written.
  void store(std::size_t index, std::uint64_t value) noexcept;
  /// The word as last stored, here or in a process that shares it.
  std::uint64_t load(std::size_t index) const noexcept;

 private:
  MappedWords(std::uint64_t* words, std::size_t count) : words_(words), count_(count) {}
  void release() noexcept;

  std::uint64_t* words_ = nullptr;
  std::size_t count_ = 0;
};

}  // namespace bridle::platform
