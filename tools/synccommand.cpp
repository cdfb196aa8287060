// SPDX-License-Identifier: GPL-3.0-or-later
#include "synccommand.h"

#include <cmath>
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>

#include <QCoreApplication>
#include <QEventLoop>
#include <QSslCertificate>
#include <QUrl>

#include <nlohmann/json.hpp>

#include "clockmodel.h"

namespace {

// Runs one synchronisation with the time service and reports it as German text or JSON, with an
// exit status. runSync has readServiceCall parse the arguments, create the Qt application and load
// extra certificates, in that order. It then passes the options to synchronizeOnce, which waits in
// an event loop until the model has finished. The resulting SyncReport goes to one of two
// printers, which share the rounding helper. A set exitNow ends the run before any connection is
// tried.
constexpr const char* help =
    "Aufruf: klingelwerk-info sync [--url URL] [--ca-file PEM] [--json]\n"
    "\n"
    "Gleicht einmal mit dem Zeitdienst ab, genau wie das Fenster, und sagt, ob die\n"
    "amtliche Zeit von diesem PC aus erreichbar ist.\n"
    "\n"
    "  --url URL       anderer Zeitdienst (nur wss://…); sonst der eingebaute\n"
    "  --ca-file PEM   Zertifikate, denen zusätzlich zu denen des Systems vertraut wird\n"
    "  --json          ein JSON-Objekt mit ok, source, rttMs, offsetMs, reason, proxy\n"
    "                  und bei TLS-Fehlern detail\n"
    "\n"
    "Rückgabewert: 0 erreichbar, 1 nicht erreichbar, 2 falscher Aufruf.\n";

QString germanDate(const QDateTime& time)
{
    // The quoted 'UTC' is literal text in the format, so the conversion before it is what makes
    // the label true.
    return time.toUTC().toString(QStringLiteral("dd.MM.yyyy HH:mm 'UTC'"));
}

}  // namespace

std::string_view failureText(SyncFailure failure)
{
    // Without a default case, compilers can warn when a new enumerator has no sentence; the return
    // after the switch catches values outside the list. The views point at string literals and so
    // stay valid. The limits in the sentences are plain text, not tied to any constant here.
    switch (failure) {
        case SyncFailure::Proxy:
            return "Proxy-Fehler: Der Proxy ist nicht erreichbar, falsch angegeben, hat die "
                   "Anmeldung abgelehnt, die Verbindung zum Zeitdienst verweigert oder nicht "
                   "rechtzeitig und brauchbar geantwortet.";
        case SyncFailure::Connect:
            return "Keine Verbindung zum Server (Name, Netz oder Port nicht erreichbar).";
        case SyncFailure::Tls:
            return "TLS-Fehler: Das Zertifikat des Servers ist nicht vertrauenswürdig, oder die "
                   "Verschlüsselung kam nicht zustande.";
        case SyncFailure::Handshake:
            return "Der Server hat die WebSocket-Verbindung abgelehnt.";
        case SyncFailure::Send:
            return "Die Anfrage konnte nicht gesendet werden.";
        case SyncFailure::Receive:
            return "Die Verbindung brach vor der Antwort ab.";
        case SyncFailure::Timeout:
            return "Keine Antwort innerhalb von 8 Sekunden.";
        case SyncFailure::Binary:
            return "Die Antwort war eine Binärnachricht statt Text.";
        case SyncFailure::TooLarge:
            return "Die Antwort war zu groß (4096 Bytes oder mehr).";
        case SyncFailure::NotObject:
            return "Die Antwort war kein JSON-Objekt.";
        case SyncFailure::SMissing:
            return "In der Antwort fehlt die Zeit „s“ als Zahl.";
        case SyncFailure::CInvalid:
            return "In der Antwort fehlt „c“ mit dem Wert 1.";
        case SyncFailure::SInvalid:
            return "Die gemeldete Zeit „s“ liegt außerhalb des gültigen Bereichs.";
        case SyncFailure::Slow:
            return "Die Antwort kam zu langsam (3 Sekunden oder mehr).";
    }
    return "Unbekannter Fehler.";
}

double roundedMs(Seconds span)
{
    // Scales to tenths of a millisecond, rounds, then divides back: 0.01234 s becomes 123.4, then
    // 123, then 12.3 ms. Halves round away from zero, and the sign is kept.
    return std::round(span.count() * 10000.0) / 10.0;
}  // 0.1 ms

std::string formatMs(double ms)
{
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%.1f", ms);
    std::string text = buffer;
    // If the C locale already wrote a comma, no dot is found and the text stays as it is.
    if (const auto dot = text.find('.'); dot != std::string::npos)
        text[dot] = ',';  // German decimal comma
    return text;
}

std::string driftText(double offsetMs)
{
    // The words carry the direction, so a negative offset is negated before printing. "geht genau"
    // needs exactly zero, which works because printSyncText passes rounded values: 0.00004 s
    // rounds to 0.0 ms.
    if (offsetMs > 0) return "geht " + formatMs(offsetMs) + " ms vor";
    if (offsetMs < 0) return "geht " + formatMs(-offsetMs) + " ms nach";
    return "geht genau";
}

nlohmann::json msJson(const std::optional<Seconds>& span)
{
    // A default-constructed json is null. A span of zero is still a value and gives 0.0.
    return span ? nlohmann::json(roundedMs(*span)) : nlohmann::json();
}

nlohmann::json reasonJson(const SyncOutcome& outcome)
{
    return outcome.failure ? nlohmann::json(std::string(failureCode(*outcome.failure)))
                           : nlohmann::json();
}

nlohmann::json proxyJson(const SyncOutcome& outcome)
{
    // An empty proxy string stands for no proxy and becomes null.
    return outcome.proxy.isEmpty() ? nlohmann::json() : nlohmann::json(outcome.proxy.toStdString());
}

std::optional<std::string> certificateDetail(const SyncOutcome& outcome,
                                             const QDateTime& deviceTime)
{
    // The certificate window alone decides whether there is a text; the failure code is not
    // consulted. runSync can therefore call this for every outcome, successful ones included.
    if (!outcome.certificateWindow) return std::nullopt;
    const CertificateWindow& window = *outcome.certificateWindow;
    const QString device = QStringLiteral("Gerätezeit ") + germanDate(deviceTime);
    // notYetValid selects which end of the validity is named: notBefore when the device clock is
    // too early, otherwise notAfter.
    const QString text =
        window.notYetValid
            ? QStringLiteral("Die Gerätezeit weicht stark ab (%1); Zertifikat erst ab %2 gültig")
                  .arg(device, germanDate(window.notBefore))
            : QStringLiteral("Die Gerätezeit weicht stark ab (%1); Zertifikat nur bis %2 gültig")
                  .arg(device, germanDate(window.notAfter));
    return text.toStdString();
}

SyncReport synchronizeOnce(ClockModel::Options options)
{
    // The options were passed by value, so the caller's copy keeps its own setting.
    options.startTimers = false;
    ClockModel model(SchoolClock(), options, ClockModel::systemTime, ClockModel::systemUptime);
    QEventLoop loop;
    // Connected before synchronize() starts, so a finish signalled during that call is not missed.
    QObject::connect(&model, &ClockModel::syncFinished, &loop, &QEventLoop::quit);
    model.synchronize();
    // The synchronisation may already be over when synchronize() returns. Its quit() would then
    // have come before exec() and had no effect, and the loop would wait forever, so it is entered
    // only while work is pending.
    if (model.syncing()) loop.exec();
    // Everything is copied out here because the model is destroyed on return. toDisplayString()
    // leaves out a password contained in the URL.
    return {model.lastOutcome(), model.source().toStdString(),
            model.url().toDisplayString().toStdString()};
}

namespace {

// A wrong call of sync or doctor: the message and the usage line on stderr,
// and the exit status.
int wrongCall(std::string_view command, const std::string& message)
{
    // A string_view need not end in a null character, which %s requires, hence the copy.
    const std::string name(command);
    std::fprintf(stderr,
                 "klingelwerk-info %s: %s\nAufruf: klingelwerk-info %s [--url URL] "
                 "[--ca-file PEM] [--json]\n",
                 name.c_str(), message.c_str(), name.c_str());
    return 2;
}

// "--url" or "--url=…" for `name` "--url".
bool isOption(std::string_view arg, std::string_view name)
{
    // The length test comes first so that the character after the name can be read. "--url="
    // matches with an empty value, while "--urls" does not match.
    return arg == name || (arg.size() > name.size() && arg.substr(0, name.size()) == name &&
                           arg[name.size()] == '=');
}

// The value of the option `name` at argv[i], the next argument (i moved
// past it) or after its "="; nothing when it has none.
std::optional<QString> optionValue(int argc, char** argv, int& i, std::string_view name)
{
    if (std::string_view(argv[i]) == name) {
        if (i + 1 >= argc) return std::nullopt;
        // Advancing i makes the caller's loop skip the value. Whatever follows is taken, even if
        // it looks like an option: "--url --json" yields "--json" as the address.
        return QString::fromLocal8Bit(argv[++i]);
    }
    // Relies on isOption having accepted the argument. For "--url=abc" the offset is 5 + 1, which
    // leaves "abc"; for "--url=" it lands on the terminator and gives an empty string.
    return QString::fromLocal8Bit(argv[i] + name.size() + 1);  // --name=value
}

// The values of --url and --ca-file as given.
struct ServiceArgs {
    // Empty means not given; applyServiceArgs then leaves the corresponding option untouched.
    QString url;
    QString caFile;
};

// The command line into `call` and `args`, --help answered; a wrong call's
// message, or nothing.
std::optional<std::string> readServiceArgs(int argc, char** argv, const char* help,
                                           ServiceCall& call, ServiceArgs& args)
{
    // Starts at 1 because argv[0] is the command's own name. A repeated option overwrites the
    // earlier value.
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (arg == "--json") {
            call.json = true;
        } else if (arg == "--help" || arg == "-h") {
            std::fputs(help, stdout);
            // Help also returns no message, so exitNow is what tells it apart from a normal parse.
            // Arguments after it are not looked at, but a wrong one before it has already ended
            // the call.
            call.exitNow = 0;
            return std::nullopt;
        } else if (isOption(arg, "--url")) {
            const auto v = optionValue(argc, argv, i, "--url");
            if (!v) return "--url braucht eine Adresse.";
            args.url = *v;
        } else if (isOption(arg, "--ca-file")) {
            const auto v = optionValue(argc, argv, i, "--ca-file");
            if (!v) return "--ca-file braucht eine Datei.";
            args.caFile = *v;
        } else {
            return "unbekanntes Argument „" + std::string(arg) + "“.";
        }
    }
    return std::nullopt;
}

// The service's address and the extra certificates into `options`; what is
// wrong with them, or nothing.
std::optional<std::string> applyServiceArgs(const ServiceArgs& args, ClockModel::Options& options)
{
    if (!args.url.isEmpty()) {
        // Strict mode rejects malformed input instead of repairing it. The option is overwritten
        // before the check, so after a message the options must not be used; readServiceCall sets
        // exitNow in that case.
        options.url = QUrl(args.url, QUrl::StrictMode);
        if (!options.url.isValid() || options.url.scheme() != QLatin1String("wss") ||
            options.url.host().isEmpty())
            return "„" + args.url.toStdString() + "“ ist keine wss://-Adresse.";
    }
    if (!args.caFile.isEmpty()) {
        // FixedString takes the path literally, so characters such as * or [ in a file name are
        // not wildcards. An unreadable file and one without PEM certificates both give an empty
        // list, hence the single message.
        options.extraCaCerts = QSslCertificate::fromPath(
            args.caFile, QSsl::Pem, QSslCertificate::PatternSyntax::FixedString);
        if (options.extraCaCerts.isEmpty())
            return "keine Zertifikate in „" + args.caFile.toStdString() + "“ gefunden.";
    }
    return std::nullopt;
}

void printSyncJson(const SyncReport& report, const std::optional<std::string>& detail)
{
    const SyncOutcome& outcome = report.outcome;
    nlohmann::ordered_json out;
    out["ok"] = outcome.ok();
    out["source"] = report.source;
    out["rttMs"] = msJson(outcome.roundTrip);
    out["offsetMs"] = msJson(outcome.offset);
    out["reason"] = reasonJson(outcome);
    out["proxy"] = proxyJson(outcome);
    // Unlike the values above, which turn null, this key is left out entirely when there is no
    // detail.
    if (detail) out["detail"] = *detail;
    std::printf("%s\n", out.dump().c_str());
}

void printSyncText(const SyncReport& report, const std::optional<std::string>& detail)
{
    const SyncOutcome& outcome = report.outcome;
    const std::string& source = report.source;
    const std::string& url = report.url;
    if (outcome.ok()) {
        std::printf("Amtliche Zeit erreichbar über %s\n", url.c_str());
        if (!outcome.proxy.isEmpty())
            std::printf("Proxy: %s\n", outcome.proxy.toStdString().c_str());
        std::printf("Anzeige im Fenster: %s\n", source.c_str());
        // Dereferencing relies on a successful outcome carrying both roundTrip and offset, just as
        // the other branch relies on a failure being set.
        std::printf("Umlaufzeit: %s ms\n", formatMs(roundedMs(*outcome.roundTrip)).c_str());
        std::printf("Die Uhr dieses PCs %s.\n", driftText(roundedMs(*outcome.offset)).c_str());
    } else {
        std::printf("Amtliche Zeit nicht erreichbar über %s\n", url.c_str());
        if (!outcome.proxy.isEmpty())
            std::printf("Proxy: %s\n", outcome.proxy.toStdString().c_str());
        std::printf("Grund: %s\n", std::string(failureText(*outcome.failure)).c_str());
        if (detail) std::printf("%s.\n", detail->c_str());
        std::printf("Anzeige im Fenster: %s\n", source.c_str());
    }
}

}  // namespace

ServiceCall readServiceCall(int argc, char** argv, std::string_view command, const char* help,
                            std::optional<QCoreApplication>& app)
{
    ServiceCall call;
    ServiceArgs args;
    // Parsing comes first, so help and wrong arguments end the call without an application object
    // being created.
    if (const auto wrong = readServiceArgs(argc, argv, help, call, args)) {
        call.exitNow = wrongCall(command, *wrong);
        return call;
    }
    // Tests whether a status is set, not its value; the 0 from --help also ends here.
    if (call.exitNow) return call;
    // Before anything touches TLS: loading certificates sets up Qt's TLS
    // backend, which wants the application object to exist already. Its
    // arguments must outlive it.
    static int qtArgc = 1;
    // Qt gets only the program name, so it never sees this command's options.
    static char* qtArgv[] = {argv[0], nullptr};
    // The caller owns the optional, which keeps the application alive after this function returns.
    // If one already exists, `app` stays empty.
    if (!QCoreApplication::instance()) app.emplace(qtArgc, qtArgv);
    if (const auto wrong = applyServiceArgs(args, call.options))
        call.exitNow = wrongCall(command, *wrong);
    return call;
}

int runSync(int argc, char** argv, const std::optional<QString>& configuredProxy)
{
    // Declared here so that it outlives the synchronisation below, whose event loop needs it.
    std::optional<QCoreApplication> app;
    ServiceCall call = readServiceCall(argc, argv, "sync", help, app);
    if (call.exitNow) return *call.exitNow;
    ClockModel::Options& options = call.options;
    // The proxy has no command-line option, so it is added after parsing.
    options.configuredProxy = configuredProxy;

    const SyncReport report = synchronizeOnce(options);
    // The device time is read after the synchronisation, close to the moment a certificate would
    // have been judged.
    const std::optional<std::string> detail =
        certificateDetail(report.outcome, QDateTime::currentDateTimeUtc());
    if (call.json)
        printSyncJson(report, detail);
    else
        printSyncText(report, detail);
    return report.outcome.ok() ? 0 : 1;
}
