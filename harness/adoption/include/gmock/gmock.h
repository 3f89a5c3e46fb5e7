// gMock's header as a suite adopted by Bridle includes it: gMock's own, then
// the name that hands its flags to Bridle's run.
#include_next <gmock/gmock.h>

#ifndef BRIDLE_ADOPTION_GMOCK_H
#define BRIDLE_ADOPTION_GMOCK_H

#include <gtest/gtest.h>

#define InitGoogleMock BridleInitGoogleMock

#endif
