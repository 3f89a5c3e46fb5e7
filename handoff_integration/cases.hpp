#pragma once

namespace handoff_integration {

// The case bodies. Each passes by returning and fails by aborting at its
// first failed check.
void extract_from_missing_plugin();
void extract_from_valid_manifest();
void handoff_child_does_not_wipe_inbox();
void handoff_child_env_bypasses_duplicate_guard();
void handoff_none_when_installpath_has_no_binary();
void handoff_none_when_installpath_points_to_same_binary();
void handoff_none_when_manifest_malformed_passes_through();
void handoff_none_when_manifest_missing_passes_through();
void handoff_none_when_pexa_dorlin_missing();
void is_same_file_literal_path_equality();
void is_same_file_nonexistent_pair_returns_false();
void trampoline_forwards_to_new_binary();
void trampoline_guard_breaks_infinite_loop();
void under_wrapper_env_causes_exit_2_and_defer_tag();
void under_wrapper_env_without_handoff_polls_normally();

}  // namespace handoff_integration
