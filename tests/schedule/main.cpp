// SPDX-License-Identifier: GPL-3.0-or-later
// The schedule rules must not depend on the computer's zone or locale, so
// ctest runs this binary under several TZ and LANG pins. Before any test runs
// we make sure the pin really reached the C library and ICU.

#include <gtest/gtest.h>

#include "pins.h"

int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    if (!pins::environmentPinsTook()) return 2;
    return RUN_ALL_TESTS();
}
