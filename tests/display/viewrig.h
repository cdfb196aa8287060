// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <chrono>
#include <memory>
#include <ostream>

#include <QColor>
#include <QCoreApplication>
#include <QDBusConnection>
#include <QDebug>
#include <QRect>
#include <QTemporaryDir>
#include <QUrl>
#include <QVariant>

#include "clockmodel.h"
#include "clockview.h"
#include "desktopprefs.h"
#include "holiday.h"

// Readable failure messages for the Qt values the tests compare.
inline void PrintTo(const QString& s, std::ostream* os)
{
    *os << '"' << s.toStdString() << '"';
}
inline void PrintTo(const QSize& s, std::ostream* os)
{
    *os << s.width() << "x" << s.height();
}
inline void PrintTo(const QColor& c, std::ostream* os)
{
    *os << c.name(QColor::HexArgb).toStdString();
}
inline void PrintTo(const QUrl& u, std::ostream* os)
{
    *os << u.toString().toStdString();
}
inline void PrintTo(const QVariant& v, std::ostream* os)
{
    QString text;
    QDebug(&text) << v;
    *os << text.toStdString();
}

// Runs what is waiting on the event loop: queued renders, layout requests.
inline void settle()
{
    for (int i = 0; i < 3; ++i) {
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
    }
}

inline ClockModel::Options noTimers()
{
    ClockModel::Options options;
    options.startTimers = false;
    return options;
}

// A model on a hand-moved wall clock (no timers, no network), desktop
// preferences without a bus (they follow the application palette), and views
// on a settings file of the rig's own.
struct ViewRig {
    // A calendar of the rig's own, or none.
    explicit ViewRig(std::vector<Holiday> holidays = {}) : model(makeModel(std::move(holidays)))
    {
        model.update();
    }

    std::unique_ptr<ClockView> makeView(ClockView::Options options = {})
    {
        if (options.settingsFile.isEmpty()) options.settingsFile = settingsFile();
        if (!options.desktop) options.desktop = &desktop;
        auto view = std::make_unique<ClockView>(&model, options);
        settle();
        return view;
    }
    QString settingsFile() const { return dir.filePath(QStringLiteral("Klingelwerk.conf")); }
    // The rig's desktop, and the user's settings unless a file is named.
    ClockView::Options options(const QString& settingsFile = QString())
    {
        ClockView::Options options;
        options.settingsFile = settingsFile;
        options.desktop = &desktop;
        return options;
    }

    // Moves the wall clock and ticks once, as the tick timer would.
    void tickTo(Instant t)
    {
        wall = t;
        model.update();
        settle();
    }

    QTemporaryDir dir;
    // Tuesday 2026-03-10, 11:00 in Berlin: a school day.
    Instant wall = std::chrono::sys_days{std::chrono::year{2026} / 3 / 10} + std::chrono::hours{10};
    ClockModel model;
    ClockModel makeModel(std::vector<Holiday> holidays)
    {
        return ClockModel{SchoolClock{std::move(holidays)}, noTimers(), [this] { return wall; },
                          [] { return 0.0; }};
    }
    DesktopPreferences desktop{QDBusConnection(QStringLiteral("klingelwerk-test-no-bus"))};
};
