// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QObject>

// Reports the end of a system sleep: systemd-logind's PrepareForSleep(false)
// on the system bus. Without a system bus (containers, minimal sessions) it
// stays silent; that is not an error.
class WakeWatcher : public QObject {
    Q_OBJECT
public:
    explicit WakeWatcher(QObject* parent = nullptr);

    // Whether the watcher is subscribed to the signal on a live system bus.
    bool listening() const { return listening_; }

Q_SIGNALS:
    void woke();

private Q_SLOTS:
    void onPrepareForSleep(bool sleeping);

private:
    bool listening_ = false;
};
