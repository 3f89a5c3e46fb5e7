// gMock's header as a suite adopted by Bridle includes it: gMock's own, then
// the name that hands its flags to Bridle's run.
// A system header, as the one it stands in front of: a suite's own warning
// flags (-Wpedantic and -Werror among them) judge its sources, not these
// lines, wherever the build puts this folder.
#pragma GCC system_header
#include_next <gmock/gmock.h>

#ifndef BRIDLE_ADOPTION_GMOCK_H
#define BRIDLE_ADOPTION_GMOCK_H

#include <gtest/gtest.h>

#define InitGoogleMock BridleInitGoogleMock

#endif
