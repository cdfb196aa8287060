// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QObject>

class QSocketNotifier;

// Reports that the wall clock was set (by hand, by NTP stepping it, by the
// desktop): a CLOCK_REALTIME timerfd far in the future armed with
// TFD_TIMER_CANCEL_ON_SET, which the kernel cancels on every discontinuous
// change. Gradual NTP slewing does not count. Where the timerfd cannot be
// made it stays silent; the ticks then re-align at the next tick anyway.
class ClockSetWatcher : public QObject {
    Q_OBJECT
public:
    explicit ClockSetWatcher(QObject* parent = nullptr);
    ~ClockSetWatcher() override;

    bool listening() const { return fd_ >= 0; }

Q_SIGNALS:
    void clockSet();

private:
    bool arm();
    void onReadable();

    int fd_ = -1;
    QSocketNotifier* notifier_ = nullptr;
};
