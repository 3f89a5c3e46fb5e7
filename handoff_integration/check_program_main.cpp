// Checks how the CLI under check hands its run off to a newer installed copy.
#include "bridle/harness/entry.hpp"
#include "bridle/platform/this_process.hpp"
#include "handoff_integration/check_case_table.hpp"
#include "handoff_integration/fixtures.hpp"

int main(int argc, char** argv) {
  bridle::platform::end_this_process(bridle::harness_main(
      argc, argv, handoff_integration::case_table(), handoff_integration::check_cli_choice));
}
