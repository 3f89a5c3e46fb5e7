// InitGoogleTest's and InitGoogleMock's wide forms, adopted: GoogleTest
// reads a wide command line as the UTF-8 text of each argument, and takes
// what it reads out of the wide array itself.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "bridle/harness/adoption/include/bridle_adoption.h"

namespace bridle::adoption {

void initialise_wide(int* argc, wchar_t** argv, bool with_mock) {
  if (argc == nullptr || argv == nullptr) {
    initialise(nullptr, nullptr, with_mock);
    return;
  }
  // The narrow arguments stay for the whole run, as a program's own do.
  static auto* const narrow = new std::vector<std::string>();
  narrow->clear();
  for (int i = 0; i < *argc; ++i) {
    narrow->push_back(testing::internal::String::ShowWideCString(argv[i]));
  }
  static auto* const pointers = new std::vector<char*>();
  pointers->clear();
  std::map<const char*, wchar_t*> wide_of;
  for (int i = 0; i < *argc; ++i) {
    pointers->push_back((*narrow)[i].data());
    wide_of[(*narrow)[i].data()] = argv[i];
  }
  pointers->push_back(nullptr);
  int kept = *argc;
  initialise(&kept, pointers->data(), with_mock);
  // What is left, in the order left, named by the wide arguments it was made from.
  for (int i = 0; i < kept; ++i) argv[i] = wide_of.at((*pointers)[i]);
  if (kept < *argc) argv[kept] = nullptr;
  *argc = kept;
}

}  // namespace bridle::adoption
