// SPDX-License-Identifier: GPL-3.0-or-later
#include "clocksetwatcher.h"

#include <cerrno>
#include <cstdint>

#include <sys/timerfd.h>
#include <unistd.h>

#include <QSocketNotifier>

ClockSetWatcher::ClockSetWatcher(QObject* parent) : QObject(parent)
{
    fd_ = timerfd_create(CLOCK_REALTIME, TFD_NONBLOCK | TFD_CLOEXEC);
    if (fd_ < 0) return;
    if (!arm()) {
        ::close(fd_);
        fd_ = -1;
        return;
    }
    notifier_ = new QSocketNotifier(fd_, QSocketNotifier::Read, this);
    connect(notifier_, &QSocketNotifier::activated, this, &ClockSetWatcher::onReadable);
}

ClockSetWatcher::~ClockSetWatcher()
{
    delete notifier_;
    if (fd_ >= 0) ::close(fd_);
}

bool ClockSetWatcher::arm()
{
    // An absolute expiry no real clock reaches: 2^32 s after the epoch (2106).
    itimerspec expiry{};
    expiry.it_value.tv_sec = static_cast<time_t>(INT64_C(1) << 32);
    return timerfd_settime(fd_, TFD_TIMER_ABSTIME | TFD_TIMER_CANCEL_ON_SET, &expiry, nullptr) == 0;
}

void ClockSetWatcher::onReadable()
{
    std::uint64_t expirations = 0;
    const ssize_t got = ::read(fd_, &expirations, sizeof expirations);
    // ECANCELED is the clock change; the timer must be armed again to see the next one.
    if (got < 0 && errno == ECANCELED) {
        arm();
        Q_EMIT clockSet();
    } else if (got < 0 && errno != EAGAIN) {
        notifier_->setEnabled(false);  // broken descriptor; the ticks still re-align by themselves
    }
}
