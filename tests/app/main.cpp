// SPDX-License-Identifier: GPL-3.0-or-later
// Widget tests run on the offscreen platform with a private settings
// location, so they need no display and never read the user's settings.
#include <cstdlib>

#include <QApplication>
#include <QFile>
#include <QSettings>
#include <QTemporaryDir>

#include <gtest/gtest.h>

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QTemporaryDir home;
    if (!home.isValid()) return EXIT_FAILURE;
    // Two screens side by side, pinned whatever the platform's default: a
    // large primary one, and a small projector on its right.
    if (qgetenv("QT_QPA_PLATFORM") == "offscreen") {
        const QString screens = home.filePath(QStringLiteral("screens.json"));
        QFile file(screens);
        if (!file.open(QIODevice::WriteOnly) || file.write(R"({"screens": [
                {"name": "Gross", "x": 0, "y": 0, "width": 1920, "height": 1200, "dpi": 96, "dpr": 1},
                {"name": "Projektor", "x": 1920, "y": 0, "width": 1024, "height": 768, "dpi": 96, "dpr": 1}
            ]})") < 0)
            return EXIT_FAILURE;
        file.close();
        qputenv("QT_QPA_PLATFORM", "offscreen:configfile=" + QFile::encodeName(screens));
    }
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
