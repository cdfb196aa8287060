// SPDX-License-Identifier: GPL-3.0-or-later
#include "klingelwerkmain.h"

#include <vector>

#include <gtest/gtest.h>

namespace {

// Checks how the window's options are picked out of a list of arguments that may hold others. Each
// row gives the arguments with the full-screen flag, the screen's name and the number of problems
// they must produce; the one test below passes the arguments to windowOptions() and compares the
// three results.
struct OptionCase {
    const char* name;
    QStringList arguments;
    bool fullScreen;
    QString screen;
    // Only the number is compared, not the wording.
    int problems;
};

TEST(WindowOptions, FullScreenAndScreenAmongOtherArguments)
{
    // A missing name is one problem and leaves the screen empty, but the rest of the line still
    // counts: in "--screen --fullscreen" the second word is not swallowed as a name and full
    // screen is switched on. Unknown arguments are no problem here, unlike in parseCommandLine(),
    // which refuses them.
    const std::vector<OptionCase> cases = {
        {.name = "none", .arguments = {}, .fullScreen = false, .screen = "", .problems = 0},
        {.name = "full screen",
         .arguments = {"--fullscreen"},
         .fullScreen = true,
         .screen = "",
         .problems = 0},
        {.name = "screen as two words",
         .arguments = {"--screen", "HDMI-1"},
         .fullScreen = false,
         .screen = "HDMI-1",
         .problems = 0},
        {.name = "screen with =",
         .arguments = {"--screen=DP-2"},
         .fullScreen = false,
         .screen = "DP-2",
         .problems = 0},
        {.name = "both, any order",
         .arguments = {"--screen", "HDMI-1", "--fullscreen"},
         .fullScreen = true,
         .screen = "HDMI-1",
         .problems = 0},
        {.name = "the last screen counts",
         .arguments = {"--screen=A", "--screen", "B"},
         .fullScreen = false,
         .screen = "B",
         .problems = 0},
        {.name = "screen without a name",
         .arguments = {"--screen"},
         .fullScreen = false,
         .screen = "",
         .problems = 1},
        {.name = "screen followed by an option",
         .arguments = {"--screen", "--fullscreen"},
         .fullScreen = true,
         .screen = "",
         .problems = 1},
        {.name = "others are left alone",
         .arguments = {"--irgendwas", "datei"},
         .fullScreen = false,
         .screen = "",
         .problems = 0},
    };
    // The row's name goes with each check, since several rows share the same expected values.
    for (const auto& c : cases) {
        const WindowOptions options = windowOptions(c.arguments);
        EXPECT_EQ(options.fullScreen, c.fullScreen) << c.name;
        EXPECT_EQ(options.screen, c.screen) << c.name;
        EXPECT_EQ(options.problems.size(), c.problems) << c.name;
    }
}

}  // namespace
