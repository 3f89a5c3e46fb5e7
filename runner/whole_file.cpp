#include "runner/whole_file.hpp"

#include <cstdio>

namespace bridle::runner {

std::string read_whole(const std::filesystem::path& path) {
  std::string text;
  if (std::FILE* file = std::fopen(path.string().c_str(), "rb")) {
    char buffer[65536];
    for (std::size_t got; (got = std::fread(buffer, 1, sizeof buffer, file)) > 0;)
      text.append(buffer, got);
    std::fclose(file);
  }
  return text;
}

}  // namespace bridle::runner
