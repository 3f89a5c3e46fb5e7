// What a GoogleTest suite adopted by Bridle calls in place of GoogleTest's
// runner: the adoption's gtest/gtest.h and gmock/gmock.h turn
// InitGoogleTest, InitGoogleMock and RUN_ALL_TESTS into these.
#ifndef BRIDLE_ADOPTION_H
#define BRIDLE_ADOPTION_H

namespace testing {

/// Reads GoogleTest's flags as InitGoogleTest does, takes them out of
/// `argv`, and keeps the whole command line for the run.
void BridleInitGoogleTest(int* argc, char** argv);
void BridleInitGoogleTest();
/// The same, with gMock's flags.
void BridleInitGoogleMock(int* argc, char** argv);
void BridleInitGoogleMock();

}  // namespace testing

namespace bridle::adoption {

/// Runs the program's GoogleTest tests as Bridle cases, with Bridle's and
/// GoogleTest's options; gives the program's exit status.
int run_all_tests();

}  // namespace bridle::adoption

#endif
