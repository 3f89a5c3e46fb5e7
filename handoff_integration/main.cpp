// Checks how the CLI under check hands its run off to a newer installed copy.
#include "handoff_integration/case_table.hpp"
#include "harness/entry.hpp"

int main(int argc, char** argv) {
  return harness::harness_main(argc, argv, handoff_integration::case_table());
}
