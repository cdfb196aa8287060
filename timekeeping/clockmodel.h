#pragma once

#include <chrono>
#include <functional>
#include <optional>

#include <QList>
#include <QObject>
#include <QPointer>
#include <QSslCertificate>
#include <QString>
#include <QUrl>

#include "schoolclock.h"

class QTimer;
class WakeWatcher;

// The program's one clock. It keeps the official time running from an anchor
// (the service's time at an uptime reading) and publishes `now` and `source`
// four times a second. Everything happens on the thread that built it.
class ClockModel : public QObject {
    Q_OBJECT
public:
    using WallClock = std::function<Instant()>;  // the device's own time
    using Uptime = std::function<double()>;      // monotonic seconds

    struct Options {
        QUrl url;                               // wss only; default: the build's time service
        QList<QSslCertificate> extraCaCerts;    // trusted besides the system's CAs (tests)
        std::chrono::milliseconds watchdog{8000};
        bool startTimers = true;                // ticker, sync timer, wake watcher, first sync
    };

    ClockModel(SchoolClock school, Options options, WallClock wallClock, Uptime uptime,
               QObject* parent = nullptr);
    explicit ClockModel(SchoolClock school, QObject* parent = nullptr);  // the real clocks
    ~ClockModel() override;

    const SchoolClock& school() const { return school_; }
    Instant now() const { return now_; }
    const QString& source() const { return source_; }

    // Recomputes `now` and `source`; emits changed() for each assignment.
    void update();
    // One run against the time service; returns at once, ends with update().
    // A trigger while a run is going on is dropped.
    void synchronize();
    // The wake steps: drop the anchor, show device time, synchronise again.
    void handleWake();

    bool syncing() const { return syncing_; }

signals:
    void changed();           // on every assignment of `now` or `source` (two per tick)
    void syncFinished(bool ok);

private:
    class SyncRun;

    SchoolClock school_;
    Instant now_;
    QString source_ = QStringLiteral("GERÄTEZEIT");
    std::optional<Instant> anchor_;
    double stamp_ = 0;  // uptime seconds at which anchor_ was valid
    bool fresh_ = false;
    bool syncing_ = false;
    QTimer* ticker_ = nullptr;     // 0.25 s
    QTimer* syncTimer_ = nullptr;  // 300 s
    WakeWatcher* wakeObserver_ = nullptr;

    Options options_;
    WallClock wallClock_;
    Uptime uptime_;
};
