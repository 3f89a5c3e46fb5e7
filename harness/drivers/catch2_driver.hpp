#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "bridle/harness/drivers/framework_driver.hpp"

namespace bridle {

/// Catch2 v2 (single header) and v3 (compiled library): the two list
/// differently (v2 only as text, v3 through its reporters) and report in the
/// same XML. Batches are selected by a list of quoted names, whose matching
/// costs Catch2 time per case and name; v3 selects a batch that is one of
/// its own shards of the listing by that shard instead, and v2 a batch of
/// whole source files of a long listing by those files' tags.
const FrameworkDriver& catch2_v2_driver();
const FrameworkDriver& catch2_v3_driver();

/// One name as a Catch2 test spec that selects exactly that case: quoted,
/// with the backslash, the comma and the double quote escaped. Catch2 still
/// reads a `*` at either end of a name as a wildcard and compares names
/// without case, so such a spec can select more than the one case.
std::string catch2_name_spec(std::string_view name);

/// The tag Catch2 v2 gives a case of `file` under `--filenames-as-tags`, as
/// a spec selects it (lower case, `#` and the file's name without its
/// directory and extension); none for a file of no name or of a name whose
/// characters a spec might read otherwise.
std::optional<std::string> catch2_file_tag(std::string_view file);

/// Catch2 v3's shard (`--shard-count`, `--shard-index`) that is exactly the
/// stretch of `count` cases from `first` of a listing of `total`, if one is:
/// it cuts a listing into shards of equal size, the first ones a case longer
/// where the cases do not divide evenly.
struct Catch2Shard {
  std::size_t count = 0;
  std::size_t index = 0;
  bool operator==(const Catch2Shard&) const = default;
};
std::optional<Catch2Shard> catch2_shard_of(std::size_t total, std::size_t first, std::size_t count);

}  // namespace bridle
