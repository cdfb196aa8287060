// SPDX-License-Identifier: GPL-3.0-or-later
#include "activation.h"

#include <cstdlib>
#include <optional>
#include <vector>

#include <gtest/gtest.h>

namespace {

// The forms are those the desktops write (startup-notification: the id ends
// in "_TIME" and the X server time of the click).
TEST(Activation, TimeOfAStartupId)
{
    struct Case {
        const char* name;
        QByteArray id;
        std::optional<std::uint32_t> time;
    };
    // 4294967295 is the largest value of 32 bits and is accepted; one more gives nullopt, not a
    // wrapped 0. With two markers, "a_TIME1_TIME2" gives 2.
    const std::vector<Case> cases = {
        {"GNOME", "gnome-shell/Klingelwerk/2268-2-host_TIME1008843", 1008843},
        {"KDE", "host;1718000000;123456;4711_TIME97531", 97531},
        {"the last _TIME counts", "a_TIME1_TIME2", 2},
        {"the largest X time", "x_TIME4294967295", 4294967295U},
        {"past 32 bits", "x_TIME4294967296", std::nullopt},
        {"zero is CurrentTime, no proof", "x_TIME0", std::nullopt},
        {"no time", "host-12345", std::nullopt},
        {"no digits", "x_TIME", std::nullopt},
        {"not only digits", "x_TIME12a", std::nullopt},
        {"a sign", "x_TIME-5", std::nullopt},
    };
    // The trace adds the case's name to a failure, as the compared values alone don't say which
    // row it was.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(startupTime(c.id), c.time);
    }
}

TEST(Activation, ValuesThatMayBePassedOn)
{
    struct Case {
        const char* name;
        QByteArray value;
        bool valid;
    };
    // The limit is inclusive: exactly maxActivationValue bytes pass, one more fails. An empty
    // value is refused too, so "unset" and "set to nothing" need no separate handling.
    const std::vector<Case> cases = {
        {"GNOME's startup id", "gnome-shell/Klingelwerk/2268-2-host_TIME1008843", true},
        {"KDE's startup id", "host;1718000000;123456;4711_TIME97531", true},
        {"a token", "0b6e4b0f-2f5a-4a57-9f0c-6a4d1a1c2e3f", true},
        {"the longest", QByteArray(maxActivationValue, 'x'), true},
        {"one too long", QByteArray(maxActivationValue + 1, 'x'), false},
        {"empty", "", false},
        {"a space", "a b", false},
        {"a quote", "a\"b", false},
        {"a backslash", "a\\b", false},
        {"a newline", "a\nb", false},
        {"not ASCII", "a\xc3\xa4", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(validActivationValue(c.value), c.valid);
    }
}

TEST(Activation, FromTheEnvironmentOnlyValidValues)
{
    ::setenv("DESKTOP_STARTUP_ID", "launcher/1_TIME42", 1);
    ::setenv("XDG_ACTIVATION_TOKEN", "bad token", 1);
    // Read while both variables are set; the result is compared after they are gone.
    const LaunchActivation launch = LaunchActivation::fromEnvironment();
    ::unsetenv("DESKTOP_STARTUP_ID");
    ::unsetenv("XDG_ACTIVATION_TOKEN");
    // The space makes the token invalid, yet the startup id beside it is kept: the two values are
    // judged separately, and the refused one stays at its default.
    EXPECT_EQ(launch, (LaunchActivation{.startupId = "launcher/1_TIME42"}));
    EXPECT_TRUE(LaunchActivation::fromEnvironment().empty());
}

}  // namespace
