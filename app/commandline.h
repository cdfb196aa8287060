// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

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
    QString screen;           // --screen NAME or --screen=NAME: a Qt screen name; empty: none
};

CommandLine parseCommandLine(int argc, const char* const* argv);

// The German help text and the version line, each ending in a newline.
QString helpText();
QString versionText();
// One line for standard error after a wrong call.
QString usageLine(const QString& complaint);
