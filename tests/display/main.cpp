// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <ctime>

#include <QApplication>
#include <QTemporaryDir>

int main(int argc, char** argv)
{
    // --zone=NAME sets TZ before anything reads the clock; Pins.* checks it took.
    for (int i = 1; i < argc; ++i) {
        if (std::strncmp(argv[i], "--zone=", 7) == 0) {
            setenv("TZ", argv[i] + 7, 1);
            tzset();
            std::memmove(argv + i, argv + i + 1, sizeof(char*) * std::size_t(argc - i));
            --argc;
            --i;
        }
    }
    // Listing the tests runs this too, outside ctest's environment.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    // The user's own settings stay untouched, whatever a test does.
    QTemporaryDir config, runtime;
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
