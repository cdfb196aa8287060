// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <chrono>
#include <memory>

#include <gtest/gtest.h>

#include <QDBusConnection>
#include <QDir>
#include <QRect>
#include <QTemporaryDir>

#include "clockmodel.h"
#include "clockview.h"
#include "datadir.h"
#include "desktopprefs.h"
#include "handclock.h"
#include "holiday.h"
#include "qtvalues.h"
#include "schoollogo.h"

// The view's child of that object name; a test failure when there is none.
template <typename T>
T* child(const ClockView& view, const char* name)
{
    T* found = view.findChild<T*>(QString::fromLatin1(name));
    EXPECT_NE(found, nullptr) << name;
    return found;
}

inline ClockModel::Options noTimers()
{
    ClockModel::Options options;
    options.startTimers = false;
    return options;
}

// A model on a hand-moved wall clock (no timers, no network), desktop
// preferences without a bus (they follow the application palette), and views
// on a settings file of the rig's own, with the program's logos and sound as
// the program hands them in.
struct ViewRig : HandClock {
    // Tuesday 2026-03-10, 11:00 in Berlin: a school day; a calendar of the
    // rig's own, or none.
    explicit ViewRig(std::vector<Holiday> holidays = {}) : ViewRig(SchoolClock{std::move(holidays)})
    {
    }
    // The same day on a school's own plan.
    explicit ViewRig(const SchoolClock& school)
        : HandClock{std::chrono::sys_days{std::chrono::year{2026} / 3 / 10} +
                    std::chrono::hours{10}},
          model{school, noTimers(), wallClock(), uptimeClock()}
    {
        model.update();
    }

    std::unique_ptr<ClockView> makeView(ClockView::Options options = {})
    {
        if (options.settingsFile.isEmpty()) options.settingsFile = settingsFile();
        if (!options.desktop) options.desktop = &desktop;
        const QString data = QString::fromStdString(dataDir().string());
        if (!options.logo) options.logo = schoolLogos(data);
        if (options.signalSound.isEmpty())
            options.signalSound = QDir(data).filePath(QStringLiteral("signal.wav"));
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
    ClockModel model;
    DesktopPreferences desktop{QDBusConnection(QStringLiteral("klingelwerk-test-no-bus"))};
};
