// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <QCoreApplication>

int main(int argc, char** argv)
{
    // No model in these tests may see a real system bus: a wake sent by the
    // machine would start an unplanned synchronisation. Pinned before anything
    // opens the bus; the wake tests bring a private bus of their own.
    qputenv("DBUS_SYSTEM_BUS_ADDRESS", "unix:path=/nonexistent/klingelwerk-test-bus");
    // No proxy of the machine's; the proxy tests set their own.
    for (const char* name : {"https_proxy", "HTTPS_PROXY", "all_proxy", "ALL_PROXY", "no_proxy",
                             "NO_PROXY", "http_proxy", "HTTP_PROXY"})
        qunsetenv(name);
    testing::InitGoogleTest(&argc, argv);
    QCoreApplication app(argc, argv);
    return RUN_ALL_TESTS();
}
