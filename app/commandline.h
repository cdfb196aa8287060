// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <optional>

#include <QString>

#include "schoolclock.h"

// What the command line asks for. Qt's own general options (-platform NAME,
// -style NAME, -session ID and the like) pass through to the application
// object; anything else is a wrong call.
struct CommandLine {
    enum class Action {
        run,
        help,     // --help, -h: the help text, exit 0
        version,  // --version, -V: the version, exit 0
        wrong,    // an unknown option or a missing value: usage, exit 2
    };
    Action action = Action::run;
    QString complaint;        // for `wrong`: what is wrong, in German
    QString platform;         // the value of Qt's -platform; empty: none given
    QString display;          // the value of Qt's -display (X11); empty: none given
    bool fullScreen = false;  // --fullscreen
    // --screen NAME or --screen=NAME: a connector name, a number, "extern" or
    // a model (see chooseScreen); empty: none
    QString screen;
    bool listScreens = false;  // --list-screens: the screens and their names, exit 0
    // --at yyyy-MM-ddTHH:MM[:SS] or --at=…: a preview from that Berlin wall
    // time on. A time that a clock change skips or repeats is a wrong call.
    std::optional<Instant> at;
};

CommandLine parseCommandLine(int argc, const char* const* argv);

// The instant of a Berlin wall time written yyyy-MM-ddTHH:MM or
// yyyy-MM-ddTHH:MM:SS; otherwise the German complaint why not (no such form
// or day, or a time that a clock change skips or repeats).
struct BerlinTime {
    std::optional<Instant> at;
    QString complaint;
};
BerlinTime parseBerlinTime(const QString& text);

// The German help text and the version line, each ending in a newline.
QString helpText();
QString versionText();
// One line for standard error after a wrong call.
QString usageLine(const QString& complaint);
