// The `main` of a program made of registered cases (the Bridle::main library).
#include "bridle/harness/registry.hpp"

int main(int argc, char** argv) { return harness::registered_main(argc, argv); }
