// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDeadlineTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include "modelfixtures.h"
#include "wakewatcher.h"

using namespace std::chrono_literals;

namespace {

QString busAddress;  // of the private bus this process started

// Sends PrepareForSleep(sleeping) as logind does, from a connection of its own.
void sendPrepareForSleep(const QString& connectionName, bool sleeping)
{
    QDBusMessage signal = QDBusMessage::createSignal(
        QStringLiteral("/org/freedesktop/login1"), QStringLiteral("org.freedesktop.login1.Manager"),
        QStringLiteral("PrepareForSleep"));
    signal << sleeping;
    ASSERT_TRUE(QDBusConnection(connectionName).send(signal));
}

QDBusConnection connectAs(const QString& connectionName)
{
    return QDBusConnection::connectToBus(busAddress, connectionName);
}

void spin(std::chrono::milliseconds duration)
{
    QDeadlineTimer deadline(duration);
    while (!deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 10);
}

class Wake : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_FALSE(busAddress.isEmpty());
        QDBusConnection logind = connectAs(QStringLiteral("logind"));
        ASSERT_TRUE(logind.isConnected());
        ASSERT_TRUE(logind.registerService(QStringLiteral("org.freedesktop.login1")));
        ASSERT_TRUE(server.listening());
        clocks.make(server.url(), 3000ms, /*startTimers=*/true);
        QSignalSpy finished(clocks.model.get(), &ClockModel::syncFinished);
        ASSERT_TRUE(finished.wait(10000));  // the first synchronisation
        ASSERT_EQ(clocks.model->source(), "PTB-ZEIT");
        QObject::connect(clocks.model.get(), &ClockModel::changed,
                         [this] { sources.append(clocks.model->source()); });
    }

    TimeServer server;
    HandClockModel clocks;
    QStringList sources;
};

TEST_F(Wake, LogindSignalDropsTheAnchorAndSynchronisesAgain)
{
    QSignalSpy finished(clocks.model.get(), &ClockModel::syncFinished);
    sendPrepareForSleep(QStringLiteral("logind"), false);
    ASSERT_TRUE(finished.wait(10000));
    const qsizetype deviceTime = sources.indexOf("GERÄTEZEIT");
    ASSERT_GE(deviceTime, 0) << "the anchor was not dropped";
    EXPECT_GE(sources.lastIndexOf("PTB-ZEIT"), deviceTime);
    EXPECT_EQ(clocks.model->source(), "PTB-ZEIT");
    EXPECT_EQ(server.seen.size(), 2);
}

TEST_F(Wake, GoingToSleepIsNoWake)
{
    QSignalSpy finished(clocks.model.get(), &ClockModel::syncFinished);
    sendPrepareForSleep(QStringLiteral("logind"), true);
    sendPrepareForSleep(QStringLiteral("logind"), false);  // same sender: arrives after the first
    ASSERT_TRUE(finished.wait(10000));
    spin(200ms);
    EXPECT_EQ(server.seen.size(), 2);  // one wake only
}

TEST_F(Wake, SignalFromAnotherBusClientIsIgnored)
{
    ASSERT_TRUE(connectAs(QStringLiteral("intruder")).isConnected());
    sendPrepareForSleep(QStringLiteral("intruder"), false);
    spin(500ms);
    EXPECT_FALSE(sources.contains("GERÄTEZEIT"));
    EXPECT_TRUE(clocks.model->anchor());
    EXPECT_EQ(server.seen.size(), 1);
}

}  // namespace

// Starts a private bus, makes it this process's system bus, then runs the tests.
int main(int argc, char** argv)
{
    testing::InitGoogleTest(&argc, argv);
    QCoreApplication app(argc, argv);

    QTemporaryDir dir;
    QFile config(dir.filePath(QStringLiteral("bus.conf")));
    if (!dir.isValid() || !config.open(QIODevice::WriteOnly)) {
        fprintf(stderr, "cannot write the bus configuration\n");
        return 1;
    }
    config.write(
        QStringLiteral(
            "<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\"\n"
            " \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
            "<busconfig>\n"
            "  <type>system</type>\n"
            "  <listen>unix:path=%1</listen>\n"
            "  <auth>EXTERNAL</auth>\n"
            "  <policy context=\"default\">\n"
            "    <allow user=\"*\"/>\n"
            "    <allow own=\"*\"/>\n"
            "    <allow send_type=\"signal\"/>\n"
            "    <allow send_type=\"method_call\"/>\n"
            "    <allow send_type=\"method_return\"/>\n"
            "    <allow send_type=\"error\"/>\n"
            "    <allow receive_type=\"signal\"/>\n"
            "    <allow receive_type=\"method_call\"/>\n"
            "    <allow receive_type=\"method_return\"/>\n"
            "    <allow receive_type=\"error\"/>\n"
            "  </policy>\n"
            "</busconfig>\n")
            .arg(dir.filePath(QStringLiteral("bus")))
            .toUtf8());
    config.close();

    QProcess daemon;
    daemon.start(QStringLiteral("dbus-daemon"),
                 {QStringLiteral("--config-file=") + config.fileName(),
                  QStringLiteral("--print-address"), QStringLiteral("--nofork")});
    if (!daemon.waitForStarted(5000) || !daemon.waitForReadyRead(5000)) {
        fprintf(stderr, "dbus-daemon did not start\n");
        return 1;
    }
    busAddress = QString::fromUtf8(daemon.readLine().trimmed());
    // Must happen before anything in this process opens the system bus.
    qputenv("DBUS_SYSTEM_BUS_ADDRESS", busAddress.toUtf8());

    const int result = RUN_ALL_TESTS();
    daemon.terminate();
    daemon.waitForFinished(2000);
    return result;
}
