// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <memory>

#include <QEvent>
#include <QObject>

#include "clockmodel.h"

// Counts the events of one type that reach an object.
class EventCounter : public QObject {
public:
    EventCounter(QObject* target, QEvent::Type type) : type_(type)
    {
        target->installEventFilter(this);
    }
    int count = 0;

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == type_) ++count;
        return false;
    }

private:
    QEvent::Type type_;
};

// A clock model that never ticks and never goes to the network, fixed at
// Tuesday 2026-03-10 10:00 in Berlin.
inline std::unique_ptr<ClockModel> quietModel(SchoolClock school)
{
    ClockModel::Options options;
    options.startTimers = false;
    const Instant fixed =
        std::chrono::sys_days{std::chrono::year{2026} / 3 / 10} + std::chrono::hours{9};
    return std::make_unique<ClockModel>(
        std::move(school), options, [fixed] { return fixed; }, [] { return 100.0; });
}
