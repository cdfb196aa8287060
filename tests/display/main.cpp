// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <QApplication>
#include <QTemporaryDir>

#include "pins.h"

int main(int argc, char** argv)
{
    // --zone=NAME pins TZ before anything reads the clock; Pins.* checks it too.
    if (!pins::pinZoneFromArguments(argc, argv)) return 2;
    // Listing the tests runs this too, outside ctest's environment.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    // The user's own settings stay untouched, whatever a test does.
    QTemporaryDir config;
    QTemporaryDir runtime;
    if (!config.isValid() || !runtime.isValid()) return 2;
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(config.path()));
    // Nor this machine's school configuration (logo overrides).
    qputenv("XDG_CONFIG_DIRS", QFile::encodeName(config.path() + QStringLiteral("/xdg")));
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtime.path()));  // owner-only, as Qt wants it
    QApplication app(argc, argv);
    QApplication::setStyle(QStringLiteral("Fusion"));  // sizes of the controls
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
