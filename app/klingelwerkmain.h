// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <QStringList>

// The window's options on the command line.
struct WindowOptions {
    bool fullScreen = false;  // --fullscreen
    QString screen;           // --screen NAME or --screen=NAME: a Qt screen name
    QStringList problems;     // German, one line each, for standard error
};
// Picks the window's options out of `arguments` (without the program name);
// anything else is left to the rest of the start.
WindowOptions windowOptions(const QStringList& arguments);

// The process entry.
struct KlingelwerkMain {
    // Returns the exit status: 0 after a normal end or a handed-over start,
    // 1 after a failed start.
    static int main(int argc, char** argv);
};
