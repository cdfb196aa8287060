// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <QApplication>
#include <QDBusConnection>
#include <QDBusContext>
#include <QDBusError>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QMap>
#include <QProcess>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include "desktopprefs.h"
#include "theme.h"

namespace {

// Checks how DesktopPreferences learns the dark scheme and reduced motion, with a portal to ask
// and without a bus. The portal tests start a private dbus-daemon, register a FakePortal on one
// connection and hand the object under test a second one, so calls and signals pass through a real
// bus. Both ends live in the test's thread, so answers come in only while qWaitFor or
// QSignalSpy::wait runs the event loop. The application palette is shared state that decides where
// the portal gives no usable answer; PaletteScope therefore sets it before the preferences are
// built and restores it after they are gone.
const QString appearance = QStringLiteral("org.freedesktop.appearance");
const QString interface = QStringLiteral("org.gnome.desktop.interface");

// The settings part of the desktop portal: version 2 answers ReadOne and
// Read, version 1 knows only Read, which wraps the value in a second variant.
class FakePortal : public QObject, protected QDBusContext {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.portal.Settings")
public:
    QMap<QString, QVariant> values;  // "namespace/key"
    // False makes ReadOne answer UnknownMethod, so the client gets its value only by falling back
    // to Read.
    bool hasReadOne = true;
    // Counts lookups through either method, including those that find no key. A refused ReadOne
    // does not count, since it returns before lookup().
    int reads = 0;

    // Stores the value before announcing it, so a read made in answer to the signal already sees
    // the new one. The signal reaches the bus because the tests register the object with
    // ExportAllSignals.
    void change(const QString& ns, const QString& key, const QVariant& value)
    {
        values[ns + '/' + key] = value;
        Q_EMIT SettingChanged(ns, key, QDBusVariant(value));
    }

public Q_SLOTS:
    QDBusVariant ReadOne(const QString& ns, const QString& key)
    {
        if (!hasReadOne) {
            sendErrorReply(QDBusError::UnknownMethod, QStringLiteral("No such method"));
            // sendErrorReply has switched off the automatic reply, so this empty value is not
            // sent.
            return {};
        }
        return QDBusVariant(lookup(ns, key));
    }
    QDBusVariant Read(const QString& ns, const QString& key)
    {
        // For a stored 1u the client gets a variant holding a variant holding 1, one layer more
        // than ReadOne gives.
        return QDBusVariant(QVariant::fromValue(QDBusVariant(lookup(ns, key))));
    }

Q_SIGNALS:
    void SettingChanged(const QString& ns, const QString& key, const QDBusVariant& value);

private:
    QVariant lookup(const QString& ns, const QString& key)
    {
        ++reads;
        const auto it = values.constFind(ns + '/' + key);
        if (it == values.constEnd()) {
            sendErrorReply(QStringLiteral("org.freedesktop.portal.Error.NotFound"),
                           QStringLiteral("No such key"));
            // Only gives the caller something to wrap: the error has already gone out, so this 0
            // is not taken for "no preference".
            return QVariant(0u);
        }
        return *it;
    }
};

// A session bus of the test's own, without service activation, so that no
// real portal can answer.
class PrivateBus {
public:
    // Every early return leaves address_ empty, which ok() reports, so the tests skip where no
    // daemon can be started.
    PrivateBus()
    {
        const QString daemon = QStandardPaths::findExecutable(QStringLiteral("dbus-daemon"));
        if (daemon.isEmpty() || !dir_.isValid()) return;
        QFile config(dir_.filePath(QStringLiteral("bus.conf")));
        if (!config.open(QIODevice::WriteOnly)) return;
        // The directory's path goes into XML, hence the escaping. The own rule lets the portal
        // take its service name, the send rule lets the client's calls through.
        config.write(
            QStringLiteral(
                "<busconfig><type>session</type><listen>unix:dir=%1</listen>"
                "<auth>EXTERNAL</auth><policy context=\"default\">"
                "<allow send_destination=\"*\" eavesdrop=\"true\"/><allow eavesdrop=\"true\"/>"
                "<allow own=\"*\"/></policy></busconfig>")
                .arg(dir_.path().toHtmlEscaped())
                .toUtf8());
        // Closing flushes the file, which the daemon reads as soon as it starts.
        config.close();
        // With --nofork the daemon stays the direct child of process_, so terminate() in the
        // destructor reaches it. --print-address writes the address to standard output.
        process_.start(daemon, {QStringLiteral("--config-file=") + config.fileName(),
                                QStringLiteral("--nofork"), QStringLiteral("--print-address")});
        if (!process_.waitForStarted(10000)) return;
        // Output may arrive in pieces, so this waits for a whole line. It also ends when 10
        // seconds pass without output or the daemon exits; an empty line then leaves ok() false.
        while (!process_.canReadLine() && process_.waitForReadyRead(10000)) {
        }
        address_ = QString::fromUtf8(process_.readLine()).trimmed();
    }
    ~PrivateBus()
    {
        // Qt keeps connections by name for the whole process. Without this the next test's
        // "portal" and "client" would get the old connections, to a bus that is gone.
        for (const QString& name : names_) QDBusConnection::disconnectFromBus(name);
        if (process_.state() != QProcess::NotRunning) {
            process_.terminate();
            process_.waitForFinished(5000);
        }
    }

    bool ok() const { return !address_.isEmpty(); }
    QDBusConnection connect(const QString& name)
    {
        names_ << name;
        return QDBusConnection::connectToBus(address_, name);
    }

private:
    // Declared first and so destroyed last: the socket and bus.conf lie here and must outlast
    // process_.
    QTemporaryDir dir_;
    QProcess process_;
    QString address_;
    QStringList names_;
};

// Sets the application palette for the life of the object.
class PaletteScope {
public:
    explicit PaletteScope(bool dark) : saved_(QApplication::palette())
    {
        QApplication::setPalette(theme::palette(dark));
    }
    ~PaletteScope() { QApplication::setPalette(saved_); }

private:
    QPalette saved_;
};

// Where the portal should decide, paletteDark is the opposite of wantDark: PrefersDark runs over a
// light palette and PrefersLight over a dark one, so the fallback cannot pass for the portal's
// answer.
struct PortalCase {
    const char* name;
    bool hasReadOne;
    QVariant colorScheme;  // invalid: not reported
    bool paletteDark;      // the application palette's fallback
    bool wantDark;
};
// Lets GoogleTest name the case in its messages instead of dumping the struct's bytes.
void PrintTo(const PortalCase& c, std::ostream* os)
{
    *os << c.name;
}

class Portal : public testing::TestWithParam<PortalCase> {};

TEST_P(Portal, ReportsTheDesktopsChoiceOrFallsBack)
{
    // Declared before the portal and the preferences, so the bus outlives both.
    PrivateBus bus;
    if (!bus.ok()) GTEST_SKIP() << "no dbus-daemon to run a private bus";
    PaletteScope palette(GetParam().paletteDark);
    FakePortal portal;
    portal.hasReadOne = GetParam().hasReadOne;
    if (GetParam().colorScheme.isValid())
        portal.values[appearance + "/color-scheme"] = GetParam().colorScheme;
    // The animation answer comes after the scheme's and tells that both arrived.
    portal.values[interface + "/enable-animations"] = false;
    QDBusConnection portalBus = bus.connect(QStringLiteral("portal"));
    ASSERT_TRUE(portalBus.registerObject(
        QStringLiteral("/org/freedesktop/portal/desktop"), &portal,
        QDBusConnection::ExportAllSlots | QDBusConnection::ExportAllSignals));
    ASSERT_TRUE(portalBus.registerService(QStringLiteral("org.freedesktop.portal.Desktop")));

    // Built after the service name is taken; without activation, an earlier request would find no
    // one to answer it.
    DesktopPreferences prefs(bus.connect(QStringLiteral("client")));
    // The event loop has not run since the constructor, so no answer can have been taken in yet.
    EXPECT_EQ(prefs.prefersDark(), GetParam().paletteDark) << "before the portal answers";
    EXPECT_FALSE(prefs.reduceMotion());
    // Waits on the motion value because prefersDark() need not change: with KeyUnknown it is true
    // before and after.
    ASSERT_TRUE(QTest::qWaitFor([&] { return prefs.reduceMotion(); }, 10000));
    EXPECT_EQ(prefs.prefersDark(), GetParam().wantDark);
}

// color-scheme: 1 prefers dark, 2 prefers light, 0 no preference (the palette decides).
INSTANTIATE_TEST_SUITE_P(
    DesktopPreferences, Portal,
    testing::Values(PortalCase{"PrefersDark", true, QVariant(1u), false, true},
                    PortalCase{"PrefersLight", true, QVariant(2u), true, false},
                    PortalCase{"NoPreference", true, QVariant(0u), true, true},
                    PortalCase{"OldPortalPrefersDark", false, QVariant(1u), false, true},
                    PortalCase{"OldPortalPrefersLight", false, QVariant(2u), true, false},
                    PortalCase{"KeyUnknown", true, QVariant(), true, true},
                    PortalCase{"UnknownNumber", true, QVariant(7u), false, false},
                    PortalCase{"NotANumber", true, QVariant(QStringLiteral("dark")), false, false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(DesktopPreferences, FollowsSettingChangedLive)
{
    PrivateBus bus;
    if (!bus.ok()) GTEST_SKIP() << "no dbus-daemon to run a private bus";
    PaletteScope palette(false);
    FakePortal portal;
    portal.values[appearance + "/color-scheme"] = 2u;
    portal.values[interface + "/enable-animations"] = true;
    QDBusConnection portalBus = bus.connect(QStringLiteral("portal"));
    ASSERT_TRUE(portalBus.registerObject(
        QStringLiteral("/org/freedesktop/portal/desktop"), &portal,
        QDBusConnection::ExportAllSlots | QDBusConnection::ExportAllSignals));
    ASSERT_TRUE(portalBus.registerService(QStringLiteral("org.freedesktop.portal.Desktop")));
    DesktopPreferences prefs(bus.connect(QStringLiteral("client")));
    // The replies may still be on their way, but both agree with the state before any answer
    // (light, no reduced motion), so they cause no change for the spy to count.
    ASSERT_TRUE(QTest::qWaitFor([&] { return portal.reads >= 2; }, 10000));
    QSignalSpy changed(&prefs, &DesktopPreferences::changed);

    portal.change(appearance, QStringLiteral("color-scheme"), 1u);
    ASSERT_TRUE(changed.wait(10000));
    EXPECT_TRUE(prefs.prefersDark());
    EXPECT_FALSE(prefs.reduceMotion());

    portal.change(interface, QStringLiteral("enable-animations"), false);
    ASSERT_TRUE(changed.wait(10000));
    EXPECT_TRUE(prefs.reduceMotion());
    EXPECT_EQ(changed.count(), 2);

    // Neither an unrelated key nor the same value again is a change; the last
    // signal tells that the ones before it were handled.
    portal.change(interface, QStringLiteral("font-name"), QStringLiteral("Sans 11"));
    portal.change(appearance, QStringLiteral("color-scheme"), 1u);
    // Going from 1 to 0 turns dark off only because the palette is light; over a dark one nothing
    // would change and the wait below would time out.
    portal.change(appearance, QStringLiteral("color-scheme"),
                  0u);  // no preference: the light palette
    ASSERT_TRUE(changed.wait(10000));
    EXPECT_EQ(changed.count(), 3);
    EXPECT_FALSE(prefs.prefersDark());
}

TEST(DesktopPreferences, WithoutBusFollowsTheApplicationPalette)
{
    PaletteScope palette(false);
    // No connection was ever made under this name, so the object is not connected and no portal
    // can be asked.
    DesktopPreferences prefs(QDBusConnection(QStringLiteral("klingelwerk-test-no-bus")));
    QSignalSpy changed(&prefs, &DesktopPreferences::changed);
    EXPECT_FALSE(prefs.prefersDark());
    EXPECT_FALSE(prefs.reduceMotion());

    QApplication::setPalette(theme::palette(true));
    // No event loop runs between setPalette and these checks, so the change has to be taken in
    // during the call itself.
    EXPECT_TRUE(prefs.prefersDark());
    EXPECT_EQ(changed.count(), 1);
    QApplication::setPalette(theme::palette(true));  // the same again
    EXPECT_EQ(changed.count(), 1);
    QApplication::setPalette(theme::palette(false));
    EXPECT_FALSE(prefs.prefersDark());
    EXPECT_EQ(changed.count(), 2);
    EXPECT_FALSE(prefs.reduceMotion());
}

}  // namespace

#include "desktopprefs_test.moc"
