// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <chrono>
#include <memory>

#include <QSignalSpy>

#include "clockmodel.h"
#include "handclock.h"
#include "instants.h"
#include "timeserver.h"

// A model on hand-moved clocks, pointed at a test server; no timers unless asked.
// The device clock starts far from the service's time.
struct HandClockModel : HandClock {
    HandClockModel() : HandClock{newYear + std::chrono::hours(24 * 60), 1000.0} {}
    std::unique_ptr<ClockModel> model;

    static ClockModel::Options options(
        const QUrl& url, std::chrono::milliseconds watchdog = std::chrono::milliseconds(3000),
        bool startTimers = false, QList<QSslCertificate> cas = TimeServer::testCa())
    {
        ClockModel::Options options;
        options.url = url;
        options.extraCaCerts = std::move(cas);
        options.watchdog = watchdog;
        options.startTimers = startTimers;
        return options;
    }
    void make(const ClockModel::Options& options)
    {
        model = std::make_unique<ClockModel>(SchoolClock(), options, wallClock(), uptimeClock());
    }
    void make(const QUrl& url, std::chrono::milliseconds watchdog = std::chrono::milliseconds(3000),
              bool startTimers = false, QList<QSslCertificate> cas = TimeServer::testCa())
    {
        make(options(url, watchdog, startTimers, std::move(cas)));
    }

    // Runs one synchronisation to its end; false if it did not end in time.
    bool sync(int timeoutMs = 10000)
    {
        QSignalSpy finished(model.get(), &ClockModel::syncFinished);
        model->synchronize();
        return finished.count() > 0 || finished.wait(timeoutMs);
    }
};
