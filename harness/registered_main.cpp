// The `main` of a program made of registered cases (the Bridle::main library).
#include "bridle/harness/registry.hpp"
#include "bridle/platform/this_process.hpp"

int main(int argc, char** argv) {
  bridle::platform::end_this_process(bridle::registered_main(argc, argv));
}
