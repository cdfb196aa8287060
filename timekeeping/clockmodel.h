// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

#include <QAbstractSocket>
#include <QDateTime>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QSslCertificate>
#include <QString>
#include <QUrl>

#include "proxychoice.h"
#include "replycheck.h"

#include "schoolclock.h"

class QTimer;
class QWebSocket;
class WakeWatcher;
class ClockSetWatcher;

// The server certificate's validity when TLS failed because the device
// clock lies outside it (the certificate looks not yet valid, or expired).
struct CertificateWindow {
    QDateTime notBefore;
    QDateTime notAfter;
    bool notYetValid = false;  // else expired
};

// Spans of the uptime and of the service's replies, in seconds as measured.
using Seconds = std::chrono::duration<double>;

// CLOCK_BOOTTIME: seconds since boot, counting suspend, never jumping, so
// that the time carried forward stays right across a sleep whose wake
// signal never came.
struct BootClock {
    using rep = double;
    using period = std::ratio<1>;
    using duration = Seconds;
    using time_point = std::chrono::time_point<BootClock>;
    static constexpr bool is_steady = true;
    static time_point now();
};

// The service's time as it reports it: milliseconds since 1970 UTC.
using ServiceTime = std::chrono::sys_time<std::chrono::duration<double, std::milli>>;

// Where the shown time comes from. The window shows it only as its label.
enum class TimeSource {
    Official,        // anchored on the time service not long ago
    CarriedForward,  // anchored, but the last good anchor is old or the last run failed
    Device,          // no anchor: the device's own clock
    Preview,         // a preview's own moment, run on with the uptime
};

// The German label the window shows for a source, e.g. "PTB-ZEIT".
QString sourceLabel(TimeSource source);

// How the last synchronisation ended. Diagnostics only: the window shows
// nothing of it but the source label.
struct SyncOutcome {
    std::optional<SyncFailure> failure;  // absent on success
    std::optional<Seconds> roundTrip;    // from send to checked reply; success only
    std::optional<Seconds> offset;       // device clock minus official time; success only
    QString proxy;  // the proxy used, as a URL without credentials; empty when direct
    std::optional<CertificateWindow> certificateWindow;  // tls failures only

    bool ok() const { return !failure; }
    static SyncOutcome failed(SyncFailure why)
    {
        return {why, std::nullopt, std::nullopt, {}, std::nullopt};
    }
};

// The program's one clock. It keeps the official time running from an anchor
// (the service's time at an uptime reading) and publishes `now` and `source`
// on every whole and half second of `now`: nothing the window shows changes in
// between (the schedule counts whole seconds, the colon turns at the half
// second). Everything happens on the thread that built it.
class ClockModel : public QObject {
    Q_OBJECT
public:
    using WallClock = std::function<Instant()>;  // the device's own time
    using Uptime = std::function<BootClock::time_point()>;

    struct Options {
        QUrl url;                             // wss only; default: the build's time service
        QList<QSslCertificate> extraCaCerts;  // trusted besides the system's CAs (tests)
        std::chrono::milliseconds watchdog{8000};
        // The school's own proxy setting, if it has one; it wins over the
        // environment and the desktop (see chooseProxy()). Unset: the
        // school plan's "Proxy".
        std::optional<QString> configuredProxy;
        // Asks the desktop's proxy settings when neither the school nor the
        // environment names a proxy; runs on a thread of its own, as it may
        // take long (see systemProxy()). Tests hand in their own.
        std::function<ProxyChoice(const QUrl&)> systemProxy = ::systemProxy;
        // An HTTP proxy that has not granted the tunnel by then fails the run
        // with the reason "proxy" (see ProxyTunnel); the watchdog still bounds it all.
        std::chrono::milliseconds proxyAnswerTimeout{5000};
        bool startTimers = true;  // ticker, sync timer, wake and clock-set watchers, first sync
        // A preview: the model starts at this instant and runs on with the
        // uptime, whatever the device clock says, under the source
        // "VORSCHAU". It never synchronises: no sync timer, no wake or
        // clock-set watcher, no first sync, and synchronize() does nothing.
        std::optional<Instant> previewAt;
    };

    ClockModel(SchoolClock school, Options options, WallClock wallClock, Uptime uptime,
               QObject* parent = nullptr);
    explicit ClockModel(SchoolClock school, QObject* parent = nullptr);  // the real clocks
    ~ClockModel() override;

    // The real clocks: system_clock and BootClock.
    static Instant systemTime();
    static BootClock::time_point systemUptime();

    // Time from `now` to its next whole or half second, rounded up to the
    // millisecond that a timer can be set to: (0 ms, 500 ms].
    static std::chrono::milliseconds untilNextHalfSecond(Instant now);

    const SchoolClock& school() const { return school_; }
    // A new configuration in force (a school file saved or rolled out): the
    // ticks, the anchor and the sync go on as they were.
    void setSchool(const SchoolClock& school);
    Instant now() const { return now_; }
    TimeSource timeSource() const { return source_; }
    QString source() const { return sourceLabel(source_); }

    // Recomputes `now` and `source`; emits changed() for each assignment,
    // then updated().
    void update();
    // One run against the time service; returns at once, ends with update().
    // A trigger while a run is going on is dropped.
    void synchronize();
    // The wake steps: drop the anchor, show device time, synchronise again.
    void handleWake();
    // The wall clock was set: in device time the shown time moved, so the
    // ticks re-align at once.
    void handleClockSet();

    bool syncing() const { return syncing_; }
    bool preview() const { return options_.previewAt.has_value(); }

    // Read-only views of the private state, for diagnostics and tests.
    std::optional<Instant> anchor() const { return anchor_; }
    BootClock::time_point anchorUptime() const { return anchorUptime_; }
    bool anchorFresh() const { return anchorFresh_; }
    const SyncOutcome& lastOutcome() const { return lastOutcome_; }
    const QUrl& url() const { return options_.url; }
    const QTimer* tickTimer() const { return ticker_; }  // null without timers
    const QTimer* syncTimer() const { return syncTimer_; }

    // Bounds handed to the WebSocket, so that no reply is ever buffered
    // whole: a frame one byte above what the reply check accepts (a reply of
    // exactly 4096 bytes still reaches the check), and a message that the
    // run's own count of frame bytes always stops first.
    static constexpr quint64 maxIncomingFrameBytes = maxReplyBytes + 1;
    static constexpr quint64 maxIncomingMessageBytes = 2 * maxReplyBytes;

Q_SIGNALS:
    // On every assignment of `now` or `source` (two per tick). The window
    // waits for updated(); the tests listen here to see each step, such as
    // the device time shown between a wake and the next synchronisation.
    void changed();
    void updated();  // at the end of each update(), when both hold their new values
    void syncFinished(bool ok);
    void schoolChanged();  // after setSchool()

private:
    class SyncRun;

    void startRun();
    void openSocket(const ProxyChoice& proxy);
    void onConnected();
    void onFrame(qint64 bytes);
    void onReply(bool isText, const QByteArray& payload);
    void onBroken(std::optional<QAbstractSocket::SocketError> error);
    void onWatchdog();
    void failRun(SyncFailure why) { finishRun(SyncOutcome::failed(why)); }
    void finishRun(SyncOutcome outcome, std::optional<ServiceTime> serviceTime = std::nullopt,
                   BootClock::time_point t1 = {});

    SchoolClock school_;
    Instant now_;
    TimeSource source_ = TimeSource::Device;
    std::optional<Instant> anchor_;
    BootClock::time_point anchorUptime_;  // the uptime at which anchor_ was valid
    bool anchorFresh_ = false;  // the last sync gave the anchor; a failed one makes it stale
    bool syncing_ = false;
    QTimer* ticker_ = nullptr;     // single shot, re-armed for the next half second
    QTimer* syncTimer_ = nullptr;  // 300 s
    WakeWatcher* wakeObserver_ = nullptr;
    ClockSetWatcher* clockSetWatcher_ = nullptr;

    Options options_;
    WallClock wallClock_;
    Uptime uptime_;
    SyncRun* run_ = nullptr;                     // the one running synchronisation, if any
    std::shared_ptr<ProxyChoice> lookupAnswer_;  // while the desktop's proxy is being asked
    SyncOutcome lastOutcome_;
};
