// What a GoogleTest suite adopted by Bridle calls in place of GoogleTest's
// runner: the adoption's gtest/gtest.h and gmock/gmock.h turn
// InitGoogleTest, InitGoogleMock and RUN_ALL_TESTS into these. A suite
// compiles this under its own standard, C++11 and later, as GoogleTest's own
// headers: nothing here asks for more.
#ifndef BRIDLE_ADOPTION_H
#define BRIDLE_ADOPTION_H

namespace bridle {
namespace adoption {

/// Reads GoogleTest's flags (and gMock's, `with_mock`) as InitGoogleTest
/// does, takes them out of `argv`, and keeps the whole command line for
/// the run. Null for a program that gives no command line.
void initialise(int* argc, char** argv, bool with_mock);
/// The same for a wide command line (a `wmain`'s): GoogleTest reads it as
/// UTF-8, and what it takes out of the narrow copy leaves `argv` too.
void initialise_wide(int* argc, wchar_t** argv, bool with_mock);

/// Runs the program's GoogleTest tests as Bridle cases, with Bridle's and
/// GoogleTest's options; gives the program's exit status.
int run_all_tests();

/// The program's test suites may share a process: their cases run on
/// threads side by side (HARNESS_SHARED_PROCESS=0 says otherwise at run
/// time). What building with BRIDLE_GTEST_SHARED_PROCESS defined calls.
bool allow_shared_process();

/// Only the test suites whose names match `pattern` (as --gtest_filter
/// reads patterns: `Parser*:Math`) may; HARNESS_SHARED_SUITES names others
/// at run time. What building with BRIDLE_GTEST_SHARED_SUITES defined as
/// such a pattern, in quotes, calls.
bool allow_shared_suites(const char* pattern);

}  // namespace adoption
}  // namespace bridle

// What `testing::InitGoogleTest` and `testing::InitGoogleMock` name in an
// adopted suite; inline, so that the library itself defines nothing in
// GoogleTest's namespace.
namespace testing {

inline void BridleInitGoogleTest(int* argc, char** argv) {
  ::bridle::adoption::initialise(argc, argv, false);
}
inline void BridleInitGoogleTest(int* argc, wchar_t** argv) {
  ::bridle::adoption::initialise_wide(argc, argv, false);
}
inline void BridleInitGoogleTest() { ::bridle::adoption::initialise(nullptr, nullptr, false); }
inline void BridleInitGoogleMock(int* argc, char** argv) {
  ::bridle::adoption::initialise(argc, argv, true);
}
inline void BridleInitGoogleMock(int* argc, wchar_t** argv) {
  ::bridle::adoption::initialise_wide(argc, argv, true);
}
inline void BridleInitGoogleMock() { ::bridle::adoption::initialise(nullptr, nullptr, true); }

}  // namespace testing

// Each source that includes this tells the run the build's choice as the
// program starts; the calls only record it, so that many say what one does.
#ifdef BRIDLE_GTEST_SHARED_PROCESS
namespace bridle {
namespace adoption {
namespace {
const bool shared_process_allowed = allow_shared_process();
}  // namespace
}  // namespace adoption
}  // namespace bridle
#endif

#ifdef BRIDLE_GTEST_SHARED_SUITES
namespace bridle {
namespace adoption {
namespace {
const bool shared_suites_allowed = allow_shared_suites(BRIDLE_GTEST_SHARED_SUITES);
}  // namespace
}  // namespace adoption
}  // namespace bridle
#endif

#endif
