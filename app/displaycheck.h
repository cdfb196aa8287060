// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <functional>

#include <QString>

// Which Qt platform the program starts on, decided before the application
// object exists: Qt ends the process with SIGABRT ("Reinstalling the
// application may fix this problem") when its platform cannot start.
struct DisplaySetting {
    QString platform;        // -platform, else QT_QPA_PLATFORM; empty: ours to choose
    QString display;         // -display, else DISPLAY (X11)
    QString waylandDisplay;  // WAYLAND_DISPLAY: a socket name in runtimeDir, or a path
    QString waylandSocket;   // WAYLAND_SOCKET: a connection handed down ready-made
    QString runtimeDir;      // XDG_RUNTIME_DIR
    // The window is pinned (the user's stored choice), which only X11 can
    // do: the choice stays with X11 where it is there.
    bool pinned = false;

    // From the environment, the command line's -platform and -display first.
    static DisplaySetting current(const QString& platformArgument, const QString& displayArgument);
};

struct DisplayChoice {
    QString platform;  // for QT_QPA_PLATFORM; empty: leave it as the user set it
    QString problem;   // German: what is missing; empty: a display answered
    // Wayland was chosen over Xwayland because the desktop scales its screens.
    bool forSharpness = false;
};

// Asks whether a display server answers: the X server at a DISPLAY name, or
// the Wayland compositor at a socket path.
struct DisplayProbe {
    std::function<bool(const QString& display)> x;
    std::function<bool(const QString& socketPath)> wayland;
    // The largest scale of the compositor's screens (1 for none scaled, 2
    // for 200 %, and also for 125 %, which compositors round up); 0 when it
    // does not tell. Empty: not asked.
    std::function<int(const QString& socketPath)> waylandScale{};
    static DisplayProbe real();  // connects, and hangs up again at once
};

// X11 when DISPLAY is set, also under Wayland (through XWayland only X11 lets
// a window ask to stay on top); Wayland when only WAYLAND_DISPLAY is set. But
// Wayland first where the compositor scales its screens and the window is
// not pinned: the compositor stretches an X11 window's 1× picture there, and
// blurs its text, where Qt draws at the screen's own scale on Wayland. A
// platform the user chose stays; its display is checked all the same.
DisplayChoice chooseDisplay(const DisplaySetting& setting, const DisplayProbe& probe);

// Turns Qt's fatal error of a platform that fails to start (one the checks
// above cannot foresee, such as a plugin that is not installed) into the
// German message and exit status 1, for as long as it lives: put it around
// the construction of the application object.
class PlatformStartGuard {
public:
    explicit PlatformStartGuard(QString platform);
    ~PlatformStartGuard();
    PlatformStartGuard(const PlatformStartGuard&) = delete;
    PlatformStartGuard& operator=(const PlatformStartGuard&) = delete;
};

// The German message for a platform that did not start.
QString platformFailure(const QString& platform);
