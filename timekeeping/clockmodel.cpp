// SPDX-License-Identifier: GPL-3.0-or-later
#include "clockmodel.h"

#include <ctime>
#include <memory>

#include <QMetaObject>
#include <QSslConfiguration>
#include <QSslError>
#include <QSslSocket>
#include <QThread>
#include <QTimer>
#include <QWebSocket>
#include <QWebSocketHandshakeOptions>
#include <QWebSocketProtocol>

#include <klingelwerk/buildconfig.h>

#include "clocksetwatcher.h"
#include "proxychoice.h"
#include "proxytunnel.h"
#include "wakewatcher.h"

namespace {

constexpr std::chrono::milliseconds halfSecond{500};
constexpr std::chrono::milliseconds syncInterval{300'000};
// Past this much uptime since the last good anchor the label says the time is
// carried forward, even if that synchronisation was fine.
constexpr Seconds freshFor{360.0};
// A reply slower than this is too imprecise to anchor on.
constexpr Seconds maxRoundTrip{3.0};
// Enough for the upgrade response and one frame of an acceptable reply;
// keeps a flooding server from filling memory while a frame is awaited.
constexpr qint64 readBufferBytes = qint64{16} * 1024;
// A socket whose peer never completes the close is dropped after this.
constexpr std::chrono::milliseconds closeGrace{2000};

const QByteArray request = QByteArrayLiteral("{\"c\":1}");

bool isTlsError(QAbstractSocket::SocketError error)
{
    return error == QAbstractSocket::SslHandshakeFailedError ||
           error == QAbstractSocket::SslInternalError ||
           error == QAbstractSocket::SslInvalidUserDataError ||
           error == QAbstractSocket::UnsupportedSocketOperationError;  // no TLS backend
}

}  // namespace

// State of one synchronisation; it exists only while the run lasts. The
// socket's signals are connected with this object as context, so deleting it
// cuts them all at once.
class ClockModel::SyncRun : public QObject {
public:
    explicit SyncRun(QObject* parent) : QObject(parent)
    {
        watchdog.setSingleShot(true);
        // A coarse timer may fire 5 % late; the run is promised to end by 8 s.
        watchdog.setTimerType(Qt::PreciseTimer);
    }

    QPointer<QWebSocket> socket;
    QTimer watchdog{this};     // a child, so that diagnostics and tests can find it
    BootClock::time_point t0;  // uptime just before the request went out
    bool open = false;         // the WebSocket handshake completed
    bool tlsFailed = false;    // the TLS layer reported an error or an alert
    bool lookingUp = false;    // the desktop's proxy settings are being asked
    bool proxied = false;      // the connection goes through a proxy
    QString proxyShown;        // that proxy without credentials
    std::optional<CertificateWindow> certificateWindow;
    bool replied = false;  // the first message arrived; later ones are ignored
    qint64 received = 0;   // payload bytes of the first message so far
};

QString sourceLabel(TimeSource source)
{
    switch (source) {
        case TimeSource::Official:
            return QStringLiteral("PTB-ZEIT");
        case TimeSource::CarriedForward:
            return QStringLiteral("ZEIT FORTGEFÜHRT");
        case TimeSource::Device:
            return QStringLiteral("GERÄTEZEIT");
        case TimeSource::Preview:
            return QStringLiteral("VORSCHAU");
    }
    return {};
}

ClockModel::ClockModel(SchoolClock school, Options options, WallClock wallClock, Uptime uptime,
                       QObject* parent)
    : QObject(parent),
      school_(school),  // shares the clock's data; SchoolClock has no move
      options_(std::move(options)),
      wallClock_(std::move(wallClock)),
      uptime_(std::move(uptime))
{
    if (options_.url.isEmpty()) options_.url = QUrl(QString::fromUtf8(buildconfig::timeServiceUrl));
    // The school file's proxy, unless the caller chose one.
    if (!options_.configuredProxy && school_.plan().proxy)
        options_.configuredProxy = QString::fromStdString(*school_.plan().proxy);
    if (options_.previewAt) {
        // The preview's time is its own from the start: the device clock is
        // never read, and nothing else moves the stamp.
        anchorUptime_ = uptime_();
        now_ = *options_.previewAt;
        source_ = TimeSource::Preview;
    } else {
        now_ = wallClock_();
    }
    if (!options_.startTimers) return;

    // The callbacks of outside sources only queue the work and do nothing
    // once the model is gone; the ticker is the model's child and calls in directly.
    const QPointer<ClockModel> self(this);
    ticker_ = new QTimer(this);
    // One shot at a time, armed by every update() for the next half second
    // of the time just computed, so that each tick lands within a
    // millisecond after the instant at which the display changes, whatever the phase
    // at start and however the anchor moved. Precise: a coarse timer may fire
    // up to 5 % (25 ms) off, well past what a viewer sees as late.
    ticker_->setSingleShot(true);
    ticker_->setTimerType(Qt::PreciseTimer);
    // The firing is already a task of the event loop; queueing another one
    // would only add a turn of latency and wake-up cost to every tick.
    connect(ticker_, &QTimer::timeout, this, &ClockModel::update);
    ticker_->start(untilNextHalfSecond(now_));
    if (options_.previewAt) return;

    // A step of the model on a turn of its own, for the outside sources.
    const auto later = [self](void (ClockModel::*step)()) {
        return [self, step] {
            QMetaObject::invokeMethod(
                self,
                [self, step] {
                    if (self) (self.data()->*step)();
                },
                Qt::QueuedConnection);
        };
    };
    syncTimer_ = new QTimer(this);
    syncTimer_->setInterval(syncInterval);
    connect(syncTimer_, &QTimer::timeout, this, later(&ClockModel::synchronize));
    syncTimer_->start();

    wakeObserver_ = new WakeWatcher(this);
    connect(wakeObserver_, &WakeWatcher::woke, this, later(&ClockModel::handleWake));

    clockSetWatcher_ = new ClockSetWatcher(this);
    connect(clockSetWatcher_, &ClockSetWatcher::clockSet, this, later(&ClockModel::handleClockSet));

    later (&ClockModel::synchronize)();
}

ClockModel::ClockModel(SchoolClock school, QObject* parent)
    : ClockModel(school, Options{}, systemTime, systemUptime, parent)
{
}

Instant ClockModel::systemTime()
{
    return std::chrono::system_clock::now();
}

BootClock::time_point BootClock::now()
{
    timespec ts{};
    clock_gettime(CLOCK_BOOTTIME, &ts);
    return time_point(
        Seconds(static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9));
}

BootClock::time_point ClockModel::systemUptime()
{
    return BootClock::now();
}

std::chrono::milliseconds ClockModel::untilNextHalfSecond(Instant now)
{
    using namespace std::chrono;
    // Floor division, so that times before the epoch count the same way.
    const auto since = now.time_since_epoch();
    auto into = since % halfSecond;
    if (into < Instant::duration::zero()) into += halfSecond;
    const auto left = halfSecond - into;  // (0, 500 ms]
    // Rounded up: a precise timer never fires before its interval, which Qt
    // counts from start() on the same kernel timebase as both clocks. Should
    // a tick still land a hair early, its update re-arms for the instant a
    // millisecond away rather than showing the old second for half a second.
    return ceil<milliseconds>(left);
}

ClockModel::~ClockModel()
{
    if (run_) {
        if (run_->socket) QObject::disconnect(run_->socket, nullptr, run_, nullptr);
        delete run_;
        run_ = nullptr;
    }
}

void ClockModel::setSchool(const SchoolClock& school)
{
    school_ = school;
    Q_EMIT schoolChanged();
}

void ClockModel::update()
{
    const Seconds elapsed = uptime_() - anchorUptime_;
    if (options_.previewAt) {
        now_ = *options_.previewAt + std::chrono::round<Instant::duration>(elapsed);
        Q_EMIT changed();
        source_ = TimeSource::Preview;
        Q_EMIT changed();
        if (ticker_) ticker_->start(untilNextHalfSecond(now_));
        Q_EMIT updated();
        return;
    }
    if (anchor_)
        now_ = *anchor_ + std::chrono::round<Instant::duration>(elapsed);
    else
        now_ = wallClock_();
    Q_EMIT changed();

    if (!anchor_)
        source_ = TimeSource::Device;
    else if (anchorFresh_ && elapsed < freshFor)
        source_ = TimeSource::Official;
    else
        source_ = TimeSource::CarriedForward;
    Q_EMIT changed();

    if (ticker_) ticker_->start(untilNextHalfSecond(now_));
    Q_EMIT updated();
}

void ClockModel::handleClockSet()
{
    update();  // in device time `now` moved; either way the next tick is re-armed
}

void ClockModel::handleWake()
{
    if (options_.previewAt) {
        update();  // the uptime counted the sleep; the preview runs on from it
        return;
    }
    anchor_.reset();
    anchorFresh_ = false;
    update();
    synchronize();
}

void ClockModel::synchronize()
{
    // A preview shows a moment of its own choosing: no service may move it,
    // and no connection is opened.
    if (syncing_ || options_.previewAt) return;
    syncing_ = true;
    startRun();
}

void ClockModel::startRun()
{
    run_ = new SyncRun(this);
    const QUrl& url = options_.url;
    if (!url.isValid() || url.scheme() != QLatin1String("wss") || url.host().isEmpty()) {
        failRun(SyncFailure::Connect);
        return;
    }

    // The watchdog covers the proxy lookup too: a run ends in time, whatever hangs.
    connect(&run_->watchdog, &QTimer::timeout, run_, [this] { onWatchdog(); });
    run_->watchdog.start(options_.watchdog);

    if (const auto proxy = explicitProxy(url, options_.configuredProxy)) {
        openSocket(*proxy);
        return;
    }
    if (!options_.systemProxy) {
        openSocket(ProxyChoice{});
        return;
    }
    // The desktop may have its proxy found on the network (WPAD, a PAC file),
    // and Qt waits for the answer: asked on this thread, that would stop the
    // ticks. One lookup at a time: a run that starts while an earlier one's
    // is still out waits for that answer.
    run_->lookingUp = true;
    if (lookupAnswer_) return;
    auto answer = std::make_shared<ProxyChoice>();
    lookupAnswer_ = answer;
    QThread* lookup =
        QThread::create([answer, url, ask = options_.systemProxy] { *answer = ask(url); });
    connect(lookup, &QThread::finished, lookup, &QObject::deleteLater);
    // Queued to this thread; a run that ended meanwhile (the watchdog) is no
    // longer there to take it.
    connect(lookup, &QThread::finished, this, [this, answer] {
        lookupAnswer_.reset();
        if (!run_ || !run_->lookingUp) return;
        run_->lookingUp = false;
        openSocket(*answer);
    });
    lookup->start();
}

void ClockModel::openSocket(const ProxyChoice& proxy)
{
    const QUrl& url = options_.url;
    run_->proxied = !proxy.direct();
    run_->proxyShown = proxy.shown;
    if (!proxy.usable) {
        failRun(SyncFailure::Proxy);
        return;
    }

    auto* socket = new QWebSocket(QString(), QWebSocketProtocol::VersionLatest, this);
    run_->socket = socket;
    SyncRun* run = run_;
    QNetworkProxy route = proxy.proxy;
    if (route.type() == QNetworkProxy::HttpProxy) {
        // Our own CONNECT, so that the proxy's answer is bounded and the
        // credentials go with the first request. The socket's child: it carries
        // the connection until the socket is gone, the closing handshake included.
        auto* tunnel = new ProxyTunnel(route, url.host(), static_cast<quint16>(url.port(443)),
                                       options_.proxyAnswerTimeout, socket);
        if (!tunnel->listen()) {
            failRun(SyncFailure::Proxy);
            return;
        }
        connect(tunnel, &ProxyTunnel::failed, run, [this] { failRun(SyncFailure::Proxy); });
        route = tunnel->localProxy();
    }
    // Always set, so that Qt's own default never picks a different proxy, or none.
    socket->setProxy(route);
    socket->setMaxAllowedIncomingFrameSize(maxIncomingFrameBytes);
    socket->setMaxAllowedIncomingMessageSize(maxIncomingMessageBytes);
    socket->setReadBufferSize(readBufferBytes);

    // Verification stays on: the system's CAs, plus any the caller trusts in addition.
    QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
    tls.setPeerVerifyMode(QSslSocket::VerifyPeer);
    if (!options_.extraCaCerts.isEmpty()) tls.addCaCertificates(options_.extraCaCerts);
    socket->setSslConfiguration(tls);

    connect(socket, &QWebSocket::connected, run, [this] { onConnected(); });
    connect(socket, &QWebSocket::textMessageReceived, run,
            [this](const QString& text) { onReply(true, text.toUtf8()); });
    connect(socket, &QWebSocket::binaryMessageReceived, run,
            [this](const QByteArray& data) { onReply(false, data); });
    connect(socket, &QWebSocket::textFrameReceived, run,
            [this](const QString& frame) { onFrame(frame.toUtf8().size()); });
    connect(socket, &QWebSocket::binaryFrameReceived, run,
            [this](const QByteArray& frame) { onFrame(frame.size()); });
    connect(socket, &QWebSocket::sslErrors, run, [run](const QList<QSslError>& errors) {
        run->tlsFailed = true;
        for (const QSslError& error : errors) {
            const bool early = error.error() == QSslError::CertificateNotYetValid;
            if (!early && error.error() != QSslError::CertificateExpired) continue;
            const QSslCertificate& cert = error.certificate();
            run->certificateWindow =
                CertificateWindow{cert.effectiveDate(), cert.expiryDate(), early};
            break;
        }
    });
    connect(socket, &QWebSocket::alertReceived, run, [run](QSsl::AlertLevel level) {
        if (level == QSsl::AlertLevel::Fatal) run->tlsFailed = true;
    });
    connect(socket, qOverload<QAbstractSocket::SocketError>(&QWebSocket::error), run,
            [this](QAbstractSocket::SocketError error) { onBroken(error); });
    connect(socket, &QWebSocket::disconnected, run, [this] { onBroken(std::nullopt); });

    QWebSocketHandshakeOptions handshake;
    handshake.setSubprotocols({QStringLiteral("time")});
    socket->open(url, handshake);
}

void ClockModel::onConnected()
{
    if (!run_ || !run_->socket) return;
    run_->open = true;
    // The round trip starts here, on the open connection, so that the set-up
    // (TCP, TLS, upgrade) does not skew the half-round-trip correction.
    run_->t0 = uptime_();
    const qint64 sent = run_->socket->sendTextMessage(QString::fromLatin1(request));
    if (sent != request.size()) failRun(SyncFailure::Send);
}

void ClockModel::onFrame(qint64 bytes)
{
    if (!run_ || run_->replied) return;
    // Counted per frame so that a reply made of many small frames is cut off
    // as soon as it reaches the limit, well before the socket's own bound.
    run_->received += bytes;
    if (run_->received >= maxReplyBytes) {
        run_->replied = true;
        failRun(SyncFailure::TooLarge);
    }
}

void ClockModel::onReply(bool isText, const QByteArray& payload)
{
    if (!run_ || run_->replied) return;
    run_->replied = true;
    const ReplyCheck check = checkReply(isText, payload);
    const BootClock::time_point t1 = uptime_();
    if (!check.ok()) {
        failRun(*check.failure);
        return;
    }
    if (t1 - run_->t0 >= maxRoundTrip) {
        failRun(SyncFailure::Slow);
        return;
    }
    finishRun(SyncOutcome{},
              ServiceTime(std::chrono::duration<double, std::milli>(check.serviceMs)), t1);
}

void ClockModel::onBroken(std::optional<QAbstractSocket::SocketError> error)
{
    if (!run_ || !run_->socket || run_->replied) return;
    QWebSocket* socket = run_->socket;
    SyncFailure failure = SyncFailure::Receive;
    if (run_->open) {
        // The socket closes by itself with 1009 after a frame above its bound.
        if (socket->closeCode() == QWebSocketProtocol::CloseCodeTooMuchData)
            failure = SyncFailure::TooLarge;
        // NOLINTNEXTLINE(bugprone-branch-clone): two ways to a TLS failure, checked in order
    } else if (run_->tlsFailed || (error && isTlsError(*error))) {
        failure = SyncFailure::Tls;
    } else if (!socket->sslConfiguration().peerCertificate().isNull()) {
        failure = SyncFailure::Handshake;  // TLS stood, the upgrade did not
    } else if (run_->proxied && error != QAbstractSocket::RemoteHostClosedError) {
        // Down, 407, or the target refused or unknown to the proxy: before
        // TLS every failure through a proxy is the proxy's to report. Qt
        // maps the proxy's answers onto several codes, not only Proxy*.
        failure = SyncFailure::Proxy;
    } else if (error == QAbstractSocket::RemoteHostClosedError) {
        failure = SyncFailure::Tls;  // TCP was up and the peer hung up during TLS
    } else {
        failure = SyncFailure::Connect;
    }
    failRun(failure);
}

void ClockModel::onWatchdog()
{
    if (!run_) return;
    if (run_->lookingUp) {
        failRun(SyncFailure::Proxy);  // the desktop's proxy settings gave no answer
        return;
    }
    if (QWebSocket* socket = run_->socket) {
        QObject::disconnect(socket, nullptr, run_,
                            nullptr);  // the close must not read as a broken connection
        socket->close(QWebSocketProtocol::CloseCodeGoingAway);
    }
    failRun(SyncFailure::Timeout);
}

void ClockModel::finishRun(SyncOutcome outcome, std::optional<ServiceTime> serviceTime,
                           BootClock::time_point t1)
{
    SyncRun* run = run_;
    if (!run) return;
    run_ = nullptr;

    if (outcome.ok() && serviceTime) {
        const Seconds roundTrip = t1 - run->t0;
        // Half the round trip: the service read its clock about midway.
        const Seconds sinceEpoch = Seconds(serviceTime->time_since_epoch()) + roundTrip * 0.5;
        anchor_ = Instant(std::chrono::round<Instant::duration>(sinceEpoch));
        anchorUptime_ = t1;
        anchorFresh_ = true;
        outcome.roundTrip = roundTrip;
        outcome.offset = Seconds(wallClock_() - *anchor_);
    } else {
        anchorFresh_ = false;
    }

    run->watchdog.stop();
    if (QWebSocket* socket = run->socket) {
        QObject::disconnect(socket, nullptr, run, nullptr);
        // After the watchdog's 1001 this only drops what is left of the connection.
        socket->close(QWebSocketProtocol::CloseCodeNormal);
        if (socket->state() == QAbstractSocket::UnconnectedState) {
            socket->deleteLater();
        } else {
            connect(socket, &QWebSocket::disconnected, socket, &QObject::deleteLater);
            QTimer::singleShot(closeGrace, socket, &QObject::deleteLater);
        }
    }
    run->deleteLater();

    outcome.proxy = run->proxyShown;
    if (outcome.failure == SyncFailure::Tls) outcome.certificateWindow = run->certificateWindow;
    lastOutcome_ = outcome;
    syncing_ = false;
    update();
    Q_EMIT syncFinished(lastOutcome_.ok());
}
