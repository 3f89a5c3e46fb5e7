#pragma once

#include <filesystem>
#include <string>

namespace bridle::runner {

/// A file's bytes as they are (a report or a listing a program wrote);
/// empty when it cannot be read.
std::string read_whole(const std::filesystem::path& path);

}  // namespace bridle::runner
