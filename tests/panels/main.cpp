// SPDX-License-Identifier: GPL-3.0-or-later
#include <cstdio>
#include <cstdlib>
#include <ctime>

#include <gtest/gtest.h>

#include <QApplication>
#include <QFont>

int main(int argc, char** argv)
{
    // Test discovery runs this binary without the test environment.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    setenv("TZ", "America/New_York", 1);
    tzset();
    // 2026-01-01 12:00 UTC is 07:00 in New York: the pin took.
    const std::time_t noonUtc = 1767268800;
    std::tm local{};
    localtime_r(&noonUtc, &local);
    if (local.tm_hour != 7) {
        std::fprintf(stderr, "TZ=America/New_York did not take (hour %d)\n", local.tm_hour);
        return 1;
    }

    testing::InitGoogleTest(&argc, argv);
    QApplication app(argc, argv);
    // One font everywhere, so that measured layouts do not depend on the desktop.
    QApplication::setFont(QFont(QStringLiteral("DejaVu Sans")));
    return RUN_ALL_TESTS();
}
