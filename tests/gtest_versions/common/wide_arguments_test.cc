// A main that hands InitGoogleTest a wide command line, as a `wmain` does:
// it writes what InitGoogleTest left of it, one argument a line, to the
// file WIDE_ARGUMENTS_FILE names, then runs the tests, which show that the
// flags it read took effect (a filter, a repeat).
#include <gtest/gtest.h>

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <string>
#include <vector>

namespace {

int runs = 0;

TEST(WideArguments, Counted) { ++runs; }

TEST(WideArguments, LeftOut) { FAIL() << "the filter given as a wide argument was not read"; }

std::wstring widened(const char* narrow) {
  std::wstring wide(std::strlen(narrow) + 1, L'\0');
  const std::size_t length = std::mbstowcs(&wide[0], narrow, wide.size());
  wide.resize(length == static_cast<std::size_t>(-1) ? 0 : length);
  return wide;
}

void write_arguments(int argc, wchar_t** argv) {
  const char* path = std::getenv("WIDE_ARGUMENTS_FILE");
  if (path == nullptr) return;
  std::FILE* file = std::fopen(path, "w");
  if (file == nullptr) return;
  for (int i = 1; i < argc; ++i) std::fprintf(file, "%ls\n", argv[i]);
  std::fclose(file);
}

}  // namespace

int main(int argc, char** argv) {
  std::setlocale(LC_ALL, "C.UTF-8");
  std::vector<std::wstring> wide;
  for (int i = 0; i < argc; ++i) wide.push_back(widened(argv[i]));
  std::vector<wchar_t*> wide_argv;
  for (std::wstring& argument : wide) wide_argv.push_back(&argument[0]);
  wide_argv.push_back(nullptr);
  int wide_argc = argc;
  testing::InitGoogleTest(&wide_argc, wide_argv.data());
  write_arguments(wide_argc, wide_argv.data());
  return RUN_ALL_TESTS();
}
