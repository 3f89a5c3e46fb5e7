#pragma once

namespace handoff_integration {

// The case bodies. Each passes by returning and fails by aborting at its
// first failed check.
void extract_from_missing_plugin();
void extract_from_valid_manifest();
void is_same_file_literal_path_equality();
void is_same_file_nonexistent_pair_returns_false();

}  // namespace handoff_integration
