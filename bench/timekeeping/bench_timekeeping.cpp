// SPDX-License-Identifier: GPL-3.0-or-later
// Measures the synchronisation against a local time service in a child
// process: how far the anchor lies from the true time with and without slow
// handshakes and replies, memory and descriptors over 1,000 runs, and memory
// while the service floods the client.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QProcess>
#include <QSslCertificate>

#include "benchserver.h"
#include "clockmodel.h"

namespace {

// Set once in main() before either role starts. Service hands it on to the child, and makeModel()
// reads ca.pem from it.
QString certDir;

// The sizes are in kB, as the kernel prints them. A file under /proc that does not open leaves its
// value at 0, while a file without the wanted line gives -1 through field().
struct Memory {
    long rssKb = 0;
    long pssKb = 0;
    long peakKb = 0;  // VmHWM since the last resetPeak()
    int fds = 0;
};

// Takes the first word after the name, so "VmRSS:   5120 kB" gives 5120. The text behind the name
// still runs to the end of the file; trimming its front and cutting at the first space isolates
// the number. Returns -1 if the name does not occur.
long field(const QByteArray& text, const char* name)
{
    const qsizetype at = text.indexOf(name);
    if (at < 0) return -1;
    return text.mid(at + qsizetype(qstrlen(name))).trimmed().split(' ').value(0).toLong();
}

Memory memory()
{
    Memory m;
    QFile status(QStringLiteral("/proc/self/status"));
    if (status.open(QIODevice::ReadOnly)) {
        const QByteArray text = status.readAll();
        m.rssKb = field(text, "VmRSS:");
        m.peakKb = field(text, "VmHWM:");
    }
    QFile rollup(QStringLiteral("/proc/self/smaps_rollup"));
    if (rollup.open(QIODevice::ReadOnly)) m.pssKb = field(rollup.readAll(), "Pss:");
    m.fds = int(QDir(QStringLiteral("/proc/self/fd"))
                    .entryList(QDir::AllEntries | QDir::NoDotAndDotDot)
                    .size());
    return m;
}

// Writing 5 to clear_refs makes the kernel set VmHWM back to the present resident size, so a later
// peakKb covers only what happened since. If the file does not open, the old peak stays.
void resetPeak()
{
    QFile clear(QStringLiteral("/proc/self/clear_refs"));
    if (clear.open(QIODevice::WriteOnly)) clear.write("5");
}

// The service in a child process, so that its buffers do not count here.
class Service {
public:
    // Starts this same executable in its --serve role and blocks for up to 5 s until the child
    // prints its port. If nothing arrives, the empty line converts to port 0, which ok() reports
    // as a failed start.
    explicit Service(const QStringList& args)
    {
        process_.start(QCoreApplication::applicationFilePath(),
                       QStringList{"--serve", "--cert-dir", certDir} + args);
        process_.waitForReadyRead(5000);
        port_ = process_.readLine().trimmed().toUShort();
    }
    // Closing the pipe gives the child end-of-file on stdin, which serveMain() takes as the order
    // to quit. It is killed only if it has not ended after 3 s.
    ~Service()
    {
        process_.closeWriteChannel();
        if (!process_.waitForFinished(3000)) process_.kill();
    }
    QUrl url() const { return QUrl(QStringLiteral("wss://127.0.0.1:%1/time").arg(port_)); }
    bool ok() const { return port_ != 0; }

private:
    QProcess process_;
    quint16 port_ = 0;
};

// Both clock functions read this machine's clocks, and the service stamps its replies from the
// same system time, so the true offset is zero. With the model's timers off, synchronisations are
// the ones runOnce() asks for.
std::unique_ptr<ClockModel> makeModel(const QUrl& url)
{
    ClockModel::Options options;
    options.url = url;
    options.extraCaCerts = QSslCertificate::fromPath(certDir + "/ca.pem");
    options.startTimers = false;
    return std::make_unique<ClockModel>(SchoolClock(), options, ClockModel::systemTime,
                                        ClockModel::systemUptime);
}

// Blocks until one synchronisation is over. The signal is connected before the start, and
// syncing() is asked before the loop: a run that had already finished inside synchronize() would
// send its quit to a loop not yet running, and exec() would then wait for good.
void runOnce(ClockModel& model)
{
    QEventLoop loop;
    QObject::connect(&model, &ClockModel::syncFinished, &loop, &QEventLoop::quit);
    model.synchronize();
    if (model.syncing()) loop.exec();
}

// Works on a copy, as sorting reorders the values. With an even count it takes the upper of the
// two middle values: of 20 runs, the 11th smallest. No values at all give NAN.
double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? NAN : v[v.size() / 2];
}

struct Scenario {
    const char* name;
    QStringList args;
    double expectedMs;  // half the asymmetry of the delays, by construction
};

void accuracy()
{
    // Example for the expected 50 ms: the client takes the stamp for the middle of the round trip,
    // but a reply held back 100 ms and stamped at send carries the end of that wait, half of 100
    // ms too late. A handshake delay lies before the request and so adds nothing.
    const Scenario scenarios[] = {
        {"no delay", {}, 0},
        {"handshake +500 ms", {"--handshake-delay-ms", "500"}, 0},
        {"reply +100 ms, stamped midway", {"--reply-delay-ms", "100", "--stamp", "midway"}, 0},
        {"reply +100 ms, stamped at send", {"--reply-delay-ms", "100"}, 50},
        {"handshake +500 ms, reply +100 ms at send",
         {"--handshake-delay-ms", "500", "--reply-delay-ms", "100"},
         50},
    };
    std::printf("Anchor minus true time (ms), 20 runs each; goal |error - expected| <= 2 ms\n");
    std::printf("  %-42s %8s %8s %8s %8s %9s\n", "service", "expected", "median", "worst", "rtt",
                "verdict");
    for (const Scenario& s : scenarios) {
        Service service(s.args);
        if (!service.ok()) {
            std::printf("  %-42s service did not start\n", s.name);
            continue;
        }
        auto model = makeModel(service.url());
        std::vector<double> errors;
        std::vector<double> rtts;
        int failed = 0;
        for (int i = 0; i < 20; ++i) {
            runOnce(*model);
            const SyncOutcome& o = model->lastOutcome();
            if (!o.ok()) {
                ++failed;
                continue;
            }
            // The sign is turned to get anchor minus true time: an offset of -0.050 s becomes an
            // error of +50.0 ms.
            errors.push_back(-o.offset->count() * 1000.0);  // offset is device minus official
            rtts.push_back(o.roundTrip->count() * 1000.0);
        }
        // The largest distance from the expected value on either side, not the largest error: 50.8
        // and 48.9 around 50 give 1.1. Without a successful run it stays 0, so the verdict also
        // asks for no failures.
        double worst = 0;
        for (double e : errors) worst = std::max(worst, std::abs(e - s.expectedMs));
        std::printf("  %-42s %8.1f %8.2f %8.2f %8.1f %9s", s.name, s.expectedMs, median(errors),
                    worst, median(rtts), failed == 0 && worst <= 2.0 ? "ok" : "MISSED");
        if (failed)
            std::printf("  (%d failed: %s)", failed,
                        std::string(failureCode(*model->lastOutcome().failure)).c_str());
        std::printf("\n");
    }
}

void soak()
{
    Service service({});
    auto model = makeModel(service.url());
    for (int i = 0; i < 20; ++i)  // warm up TLS and allocator caches
        runOnce(*model);
    QCoreApplication::processEvents();
    const Memory start = memory();
    std::printf("\n1,000 synchronisations back to back\n");
    std::printf("  %6s %9s %9s %5s\n", "runs", "RSS kB", "PSS kB", "fds");
    std::printf("  %6d %9ld %9ld %5d\n", 0, start.rssKb, start.pssKb, start.fds);
    int failures = 0;
    Memory last = start;
    for (int i = 1; i <= 1000; ++i) {
        runOnce(*model);
        failures += model->lastOutcome().ok() ? 0 : 1;
        if (i % 200 == 0) {
            QCoreApplication::processEvents();
            // The last reading falls on run 1,000, a multiple of 200, so the closing line compares
            // the full thousand runs with the state after warm-up.
            last = memory();
            std::printf("  %6d %9ld %9ld %5d\n", i, last.rssKb, last.pssKb, last.fds);
        }
    }
    std::printf("  failed runs: %d; RSS %+ld kB, PSS %+ld kB, fds %+d over 1,000 runs\n", failures,
                last.rssKb - start.rssKb, last.pssKb - start.pssKb, last.fds - start.fds);
}

void flood()
{
    std::printf("\nA service that floods the client\n");
    const Scenario floods[] = {
        {"one 50 MB frame", {"--flood", "huge"}, 0},
        {"endless 100-byte frames (50 MB)", {"--flood", "frames"}, 0},
    };
    // Each flood gets its own service and model, so nothing the first one left in the model
    // carries over to the second.
    for (const Scenario& s : floods) {
        Service service(s.args);
        auto model = makeModel(service.url());
        QCoreApplication::processEvents();
        const Memory before = memory();
        // The peak is reset after the model is built and right before the run. What is printed is
        // the peak during the run minus the resident size before it: 41,000 over 40,000 gives
        // +1000 kB.
        resetPeak();
        runOnce(*model);
        const Memory after = memory();
        const SyncOutcome& o = model->lastOutcome();
        std::printf("  %-34s %s; peak RSS %+ld kB over %ld kB before\n", s.name,
                    o.ok() ? "accepted (WRONG)" : std::string(failureCode(*o.failure)).c_str(),
                    after.peakKb - before.rssKb, before.rssKb);
    }
}

}  // namespace

// One executable plays both roles: with --serve it is the child's time service, otherwise it runs
// the three measurements in turn. Both need --cert-dir, and without it the program ends with 2.
int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    const qsizetype certAt = args.indexOf("--cert-dir");
    if (certAt < 0 || certAt + 1 >= args.size()) {
        std::fprintf(stderr, "usage: bench_timekeeping --cert-dir DIR\n");
        return 2;
    }
    certDir = args[certAt + 1];

    if (args.contains("--serve")) {
        BenchServer::Config config;
        // Returns the argument after the name, or an empty string if the name is absent or comes
        // last. toInt() turns that into 0, so a delay left out means no delay.
        auto value = [&](const char* name) {
            const qsizetype at = args.indexOf(name);
            return at >= 0 && at + 1 < args.size() ? args[at + 1] : QString();
        };
        config.handshakeDelayMs = value("--handshake-delay-ms").toInt();
        config.replyDelayMs = value("--reply-delay-ms").toInt();
        if (value("--stamp") == "midway") config.stamp = BenchServer::Stamp::Midway;
        if (value("--flood") == "huge")
            config.flood = BenchServer::Flood::OneHugeFrame;
        else if (value("--flood") == "frames")
            config.flood = BenchServer::Flood::EndlessFrames;
        return serveMain(certDir, config);
    }

    accuracy();
    soak();
    flood();
    return 0;
}
