#include "handoff/handoff.hpp"

namespace handoff {

bool is_same_file(const std::filesystem::path& a, const std::filesystem::path& b) {
  // Literal equality first: a path is the same file as itself even when it
  // does not exist.
  if (a == b) return true;
  std::error_code a_failure;
  std::error_code b_failure;
  auto canonical_a = std::filesystem::canonical(a, a_failure);
  auto canonical_b = std::filesystem::canonical(b, b_failure);
  if (a_failure || b_failure) return false;
  return canonical_a == canonical_b;
}

}  // namespace handoff
