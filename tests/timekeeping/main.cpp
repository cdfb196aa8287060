// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDBusConnection>
#include <QFile>
#include <QTemporaryDir>

#include <cstdio>
#include <cstring>

int main(int argc, char** argv)
{
    // Helper mode for the tests: own a bus name on the given bus until killed,
    // standing in for logind. A process of its own, so that the test process
    // never holds a private connection to a bus it later stops.
    if (argc == 4 && std::strcmp(argv[1], "--own-bus-name") == 0) {
        QCoreApplication app(argc, argv);
        QDBusConnection bus = QDBusConnection::connectToBus(QString::fromUtf8(argv[2]), "owner");
        if (!bus.isConnected() || !bus.registerService(QString::fromUtf8(argv[3]))) return 1;
        std::puts("owned");
        std::fflush(stdout);
        return QCoreApplication::exec();
    }
    // No model in these tests may see a real system bus: a wake sent by the
    // machine would start an unplanned synchronisation. Pinned before anything
    // opens the bus; the wake tests bring a private bus of their own.
    qputenv("DBUS_SYSTEM_BUS_ADDRESS", "unix:path=/nonexistent/klingelwerk-test-bus");
    // No proxy of the machine's; the proxy tests set their own.
    for (const char* name : {"https_proxy", "HTTPS_PROXY", "all_proxy", "ALL_PROXY", "no_proxy",
                             "NO_PROXY", "http_proxy", "HTTP_PROXY"})
        qunsetenv(name);
    // No school file of the machine's: the tool finds the proxy of one.
    const QTemporaryDir config;
    if (!config.isValid()) return 1;
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(config.path()));
    qputenv("XDG_CONFIG_DIRS", QFile::encodeName(config.path() + QStringLiteral("/xdg")));
    testing::InitGoogleTest(&argc, argv);
    QCoreApplication app(argc, argv);
    return RUN_ALL_TESTS();
}
