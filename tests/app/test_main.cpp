// SPDX-License-Identifier: GPL-3.0-or-later
// Widget tests run on the offscreen platform with a private settings
// location, so they need no display and never read the user's settings.
#include <cstdlib>

#include <QApplication>
#include <QSettings>
#include <QTemporaryDir>

#include <gtest/gtest.h>

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QTemporaryDir home;
    if (!home.isValid()) return EXIT_FAILURE;
    qputenv("HOME", home.path().toUtf8());
    qputenv("XDG_CONFIG_HOME", home.filePath(QStringLiteral("config")).toUtf8());
    // Nothing of this machine's /etc/xdg/klingelwerk either.
    qputenv("XDG_CONFIG_DIRS", home.filePath(QStringLiteral("xdg")).toUtf8());
    qputenv("XDG_RUNTIME_DIR", home.path().toUtf8());
    // No session bus: the desktop's preferences are the fallbacks.
    qunsetenv("DBUS_SESSION_BUS_ADDRESS");

    QApplication app(argc, argv);
    QApplication::setOrganizationName(QStringLiteral("Klingelwerk"));
    QApplication::setApplicationName(QStringLiteral("Klingelwerk"));
    // The pin must have taken before any test reads a setting.
    if (!QSettings().fileName().startsWith(home.path())) return EXIT_FAILURE;

    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
