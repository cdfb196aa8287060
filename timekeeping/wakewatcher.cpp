// SPDX-License-Identifier: GPL-3.0-or-later
#include "wakewatcher.h"

#include <QDBusConnection>

WakeWatcher::WakeWatcher(QObject* parent) : QObject(parent)
{
    QDBusConnection bus = QDBusConnection::systemBus();
    if (!bus.isConnected()) return;
    // Naming the service makes QtDBus deliver only signals whose sender is the
    // current owner of org.freedesktop.login1, so no other bus client can
    // fake a wake.
    listening_ = bus.connect(
        QStringLiteral("org.freedesktop.login1"), QStringLiteral("/org/freedesktop/login1"),
        QStringLiteral("org.freedesktop.login1.Manager"), QStringLiteral("PrepareForSleep"), this,
        SLOT(onPrepareForSleep(bool)));
}

void WakeWatcher::onPrepareForSleep(bool sleeping)
{
    if (!sleeping) Q_EMIT woke();
}
