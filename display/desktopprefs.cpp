// SPDX-License-Identifier: GPL-3.0-or-later
#include "desktopprefs.h"

#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QEvent>
#include <QGuiApplication>
#include <QPalette>

namespace {
const QString portalService = QStringLiteral("org.freedesktop.portal.Desktop");
const QString portalPath = QStringLiteral("/org/freedesktop/portal/desktop");
const QString settingsInterface = QStringLiteral("org.freedesktop.portal.Settings");
const QString appearanceNamespace = QStringLiteral("org.freedesktop.appearance");
const QString colorSchemeKey = QStringLiteral("color-scheme");
const QString interfaceNamespace = QStringLiteral("org.gnome.desktop.interface");
const QString animationsKey = QStringLiteral("enable-animations");

bool paletteIsDark()
{
    return QGuiApplication::palette().color(QPalette::Window).lightness() < 128;
}

// Read answers with the value wrapped in one more variant; ReadOne and
// SettingChanged send it bare.
QVariant unwrap(QVariant value)
{
    while (value.metaType() == QMetaType::fromType<QDBusVariant>())
        value = value.value<QDBusVariant>().variant();
    return value;
}
}  // namespace

DesktopPreferences::DesktopPreferences(QObject* parent)
    : DesktopPreferences(QDBusConnection::sessionBus(), parent)
{
}

DesktopPreferences::DesktopPreferences(const QDBusConnection& bus, QObject* parent)
    : QObject(parent), bus_(bus), paletteDark_(paletteIsDark())
{
    // ApplicationPaletteChange goes to the application object only, so the
    // filter sits there; it looks at one field of each event and passes it on.
    qApp->installEventFilter(this);
    if (!bus_.isConnected()) return;
    // QtDBus finds the slot's argument types by name, and QDBusVariant has a
    // name only once registered. No sender name: naming the portal would make
    // Qt look up its owner with a blocking call.
    qRegisterMetaType<QDBusVariant>();
    bus_.connect(QString(), portalPath, settingsInterface, QStringLiteral("SettingChanged"), this,
                 SLOT(onSettingChanged(QString, QString, QDBusVariant)));
    read(appearanceNamespace, colorSchemeKey, false);
    read(interfaceNamespace, animationsKey, false);
}

bool DesktopPreferences::prefersDark() const
{
    if (colorScheme_ == 1) return true;
    if (colorScheme_ == 2) return false;
    return paletteDark_;
}

bool DesktopPreferences::reduceMotion() const
{
    return animations_.has_value() && !*animations_;
}

bool DesktopPreferences::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::ApplicationPaletteChange && watched == qApp) {
        const bool wasDark = prefersDark();
        paletteDark_ = paletteIsDark();
        if (prefersDark() != wasDark) Q_EMIT changed();
    }
    return false;
}

void DesktopPreferences::onSettingChanged(const QString& ns, const QString& key,
                                          const QDBusVariant& value)
{
    take(ns, key, unwrap(value.variant()));
}

void DesktopPreferences::read(const QString& ns, const QString& key, bool legacy)
{
    QDBusMessage call =
        QDBusMessage::createMethodCall(portalService, portalPath, settingsInterface,
                                       legacy ? QStringLiteral("Read") : QStringLiteral("ReadOne"));
    call << ns << key;
    auto* watcher = new QDBusPendingCallWatcher(bus_.asyncCall(call), this);
    connect(
        watcher, &QDBusPendingCallWatcher::finished, this,
        [this, ns, key, legacy](QDBusPendingCallWatcher* w) {
            w->deleteLater();
            const QDBusMessage reply = w->reply();
            if (reply.type() == QDBusMessage::ReplyMessage) {
                if (!reply.arguments().isEmpty())
                    take(ns, key, unwrap(reply.arguments().constFirst()));
            } else if (!legacy && reply.errorName() ==
                                      QLatin1String("org.freedesktop.DBus.Error.UnknownMethod")) {
                read(ns, key, true);  // a portal before version 2 knows only Read
            }
            // Any other error (no portal, key not found) leaves the fallback in place.
        });
}

void DesktopPreferences::take(const QString& ns, const QString& key, const QVariant& value)
{
    const bool wasDark = prefersDark();
    const bool wasReduced = reduceMotion();
    const int type = value.typeId();
    if (ns == appearanceNamespace && key == colorSchemeKey) {
        if (type == QMetaType::UInt || type == QMetaType::Int) {
            const qlonglong scheme = value.toLongLong();
            colorScheme_ =
                scheme >= 0 && scheme <= 2 ? std::optional<int>(int(scheme)) : std::nullopt;
        }
    } else if (ns == interfaceNamespace && key == animationsKey) {
        if (type == QMetaType::Bool) animations_ = value.toBool();
    }
    if (prefersDark() != wasDark || reduceMotion() != wasReduced) Q_EMIT changed();
}
