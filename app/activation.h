// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <optional>

#include <QByteArray>
#include <QMetaType>

class QWidget;

// What a launcher hands a program it starts, so that the program's window may
// take the focus: a desktop's focus-stealing prevention lets a window come to
// the front only with proof of the user's recent wish. A second start passes
// its own to the running instance, whose window is the one to come.
struct LaunchActivation {
    // DESKTOP_STARTUP_ID: the X11 startup-notification id, which ends in
    // "_TIME<n>" with the X server time of the click that launched it.
    QByteArray startupId{};
    // XDG_ACTIVATION_TOKEN: the Wayland xdg-activation token.
    QByteArray activationToken{};

    bool empty() const { return startupId.isEmpty() && activationToken.isEmpty(); }
    bool operator==(const LaunchActivation&) const = default;

    // From the environment; a value that is not validActivationValue() is
    // left out. To be read before the application object exists: Qt's X11
    // platform takes DESKTOP_STARTUP_ID away from the environment.
    static LaunchActivation fromEnvironment();
};
Q_DECLARE_METATYPE(LaunchActivation)

// The longest id or token taken; the desktops' are well below 100 bytes.
constexpr qsizetype maxActivationValue = 255;

// Whether `value` may be passed on and put into an X property or a startup
// message as it is: 1 to maxActivationValue printable ASCII characters, no
// space, quote or backslash (which the startup message would have to quote).
bool validActivationValue(const QByteArray& value);

// The X server time at the end of a startup id ("…_TIME123456"), if any.
std::optional<std::uint32_t> startupTime(const QByteArray& startupId);

// Makes `window` (shown already) the active window with what the launch
// handed over, and ends the launcher's busy feedback for it. Under X11 the
// window's _NET_STARTUP_ID and user time become the launch's, the window
// asks the window manager with the launch's time, and the startup id's
// "remove" message is broadcast; under Wayland the token goes with the
// activation request. Without anything handed over, or on another platform,
// it is Qt's own activation.
void activateWithLaunch(QWidget* window, const LaunchActivation& launch);
