// SPDX-License-Identifier: GPL-3.0-or-later
#include "info_sync.h"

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

// Runs one synchronisation with the time service and reports its outcome as prose or as a JSON
// object. The arguments are first turned into model options, with the Qt application created on
// the way if none exists; then a ClockModel runs inside a local event loop until it signals that
// it has finished. The resulting outcome is formatted by small helpers that turn failures,
// certificate dates and time spans into German text. The application object must exist before
// certificates are loaded and must outlive the model, so the caller holds it and the argument
// reader fills it.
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
    return time.toUTC().toString(QStringLiteral("dd.MM.yyyy HH:mm 'UTC'"));
}

}  // namespace

// The returned view points at string literals, so it stays valid for the whole run. The limits
// quoted in the texts (8 seconds, 4096 bytes, 3 seconds) are written out by hand and have to
// follow any change of the limits themselves.
std::string_view failureText(SyncFailure failure)
{
    // There is no default branch, so a compiler that checks enum switches can point out a newly
    // added failure; the return below catches values that match no case.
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

// Scales to tenths of a millisecond, rounds, then divides back: 0.01234 s becomes 123.4, then 123,
// then 12.3 ms. JSON and text both use this value, so they agree.
double roundedMs(Seconds span)
{
    return std::round(span.count() * 10000.0) / 10.0;
}  // 0.1 ms

// Expects a value already rounded by roundedMs; 12.3 gives "12,3".
std::string formatMs(double ms)
{
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%.1f", ms);
    std::string text = buffer;
    // printf follows the numeric locale and may already have written a comma. Then no dot is found
    // and the text stays as it is.
    if (const auto dot = text.find('.'); dot != std::string::npos)
        text[dot] = ',';  // German decimal comma
    return text;
}

// Gives a result only when the outcome carries a certificate window, which lets the callers treat
// the detail as optional. The text has no final full stop: the prose report adds one, the JSON
// member goes without.
std::optional<std::string> certificateDetail(const SyncOutcome& outcome,
                                             const QDateTime& deviceTime)
{
    if (!outcome.certificateWindow) return std::nullopt;
    const CertificateWindow& window = *outcome.certificateWindow;
    const QString device = QStringLiteral("Gerätezeit ") + germanDate(deviceTime);
    const QString text =
        window.notYetValid
            ? QStringLiteral("Die Gerätezeit weicht stark ab (%1); Zertifikat erst ab %2 gültig")
                  .arg(device, germanDate(window.notBefore))
            : QStringLiteral("Die Gerätezeit weicht stark ab (%1); Zertifikat nur bis %2 gültig")
                  .arg(device, germanDate(window.notAfter));
    return text.toStdString();
}

// Takes the options by value, so switching off the timers does not reach the caller's copy. A
// QCoreApplication must exist by now, because the event loop depends on it.
SyncReport synchronizeOnce(ClockModel::Options options)
{
    options.startTimers = false;
    ClockModel model(SchoolClock(), options, ClockModel::systemTime, ClockModel::systemUptime);
    QEventLoop loop;
    // Connected before synchronize() starts, so that a finish signal sent during that call is not
    // missed.
    QObject::connect(&model, &ClockModel::syncFinished, &loop, &QEventLoop::quit);
    model.synchronize();
    // If the attempt has already ended inside synchronize(), quit() ran before the loop did and
    // has no effect; entering exec() then would wait for a signal that has already passed.
    if (model.syncing()) loop.exec();
    // toDisplayString leaves out a password contained in the URL, so the report does not print it.
    return {model.lastOutcome(), model.source().toStdString(),
            model.url().toDisplayString().toStdString()};
}

// Shared argument reader: the command name goes into the error messages and the help text comes
// from the caller. The application is handed back through `app`, because it has to live on after
// this function returns. When exitNow is set, the caller must stop with that status and ignore the
// other members.
ServiceCall readServiceCall(int argc, char** argv, std::string_view command, const char* help,
                            std::optional<QCoreApplication>& app)
{
    ServiceCall call;
    // Prints the complaint with the short usage line, sets status 2 and returns the call, so that
    // every error exit is a single `return wrong(…)`.
    auto wrong = [&](const std::string& message) {
        const std::string name(command);
        std::fprintf(stderr,
                     "klingelwerk-info %s: %s\nAufruf: klingelwerk-info %s [--url URL] "
                     "[--ca-file PEM] [--json]\n",
                     name.c_str(), message.c_str(), name.c_str());
        call.exitNow = 2;
        return call;
    };
    QString urlText;
    QString caFile;
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        auto value = [&](std::string_view name) -> std::optional<QString> {
            if (arg == name) {
                if (i + 1 >= argc) return std::nullopt;
                return QString::fromLocal8Bit(argv[++i]);
            }
            return QString::fromLocal8Bit(argv[i] + name.size() + 1);  // --name=value
        };
        // Requires either the exact name or the name followed by '=', so "--urls" does not pass
        // for "--url" and ends as an unknown argument.
        auto is = [&](std::string_view name) {
            return arg == name || (arg.size() > name.size() && arg.substr(0, name.size()) == name &&
                                   arg[name.size()] == '=');
        };
        if (arg == "--json") {
            call.json = true;
        } else if (arg == "--help" || arg == "-h") {
            std::fputs(help, stdout);
            call.exitNow = 0;
            return call;
        } else if (is("--url")) {
            const auto v = value("--url");
            if (!v) return wrong("--url braucht eine Adresse.");
            urlText = *v;
        } else if (is("--ca-file")) {
            const auto v = value("--ca-file");
            if (!v) return wrong("--ca-file braucht eine Datei.");
            caFile = *v;
        } else {
            return wrong("unbekanntes Argument „" + std::string(arg) + "“.");
        }
    }

    // Before anything touches TLS: loading certificates sets up Qt's TLS
    // backend, which wants the application object to exist already. Its
    // arguments must outlive it.
    static int qtArgc = 1;
    // Qt gets only the program name, so it neither interprets nor removes any of the command's own
    // options.
    static char* qtArgv[] = {argv[0], nullptr};
    // Qt allows one application object at a time. If the caller already has one, `app` stays empty
    // and that one is used.
    if (!QCoreApplication::instance()) app.emplace(qtArgc, qtArgv);

    ClockModel::Options& options = call.options;
    // An empty value, as from "--url=", counts as not given and leaves the default address in the
    // options.
    if (!urlText.isEmpty()) {
        options.url = QUrl(urlText, QUrl::StrictMode);
        if (!options.url.isValid() || options.url.scheme() != QLatin1String("wss") ||
            options.url.host().isEmpty())
            return wrong("„" + urlText.toStdString() + "“ ist keine wss://-Adresse.");
    }
    if (!caFile.isEmpty()) {
        // FixedString takes the path literally; characters such as '*' or '[' in a file name are
        // not treated as a pattern.
        options.extraCaCerts = QSslCertificate::fromPath(
            caFile, QSsl::Pem, QSslCertificate::PatternSyntax::FixedString);
        // An unreadable file and one without a PEM certificate both give an empty list. Both end
        // as a wrong call instead of a synchronisation that lacks the requested certificates.
        if (options.extraCaCerts.isEmpty())
            return wrong("keine Zertifikate in „" + caFile.toStdString() + "“ gefunden.");
    }
    return call;
}

int runSync(int argc, char** argv, const std::optional<QString>& configuredProxy)
{
    // Declared before everything that uses Qt, so it is destroyed last when the function returns.
    std::optional<QCoreApplication> app;
    ServiceCall call = readServiceCall(argc, argv, "sync", help, app);
    if (call.exitNow) return *call.exitNow;
    ClockModel::Options& options = call.options;
    const bool json = call.json;
    options.configuredProxy = configuredProxy;

    const SyncReport report = synchronizeOnce(options);
    const SyncOutcome& outcome = report.outcome;
    const std::optional<std::string> detail =
        certificateDetail(outcome, QDateTime::currentDateTimeUtc());
    const std::string& source = report.source;
    if (json) {
        // ordered_json keeps the members in the order they are set here. Values that are absent
        // are written as null, so a reader finds the same keys after success and failure; only
        // "detail" is left out when there is none.
        nlohmann::ordered_json out;
        out["ok"] = outcome.ok();
        out["source"] = source;
        out["rttMs"] =
            outcome.roundTrip ? nlohmann::json(roundedMs(*outcome.roundTrip)) : nlohmann::json();
        out["offsetMs"] =
            outcome.offset ? nlohmann::json(roundedMs(*outcome.offset)) : nlohmann::json();
        out["reason"] = outcome.failure ? nlohmann::json(std::string(failureCode(*outcome.failure)))
                                        : nlohmann::json();
        out["proxy"] = outcome.proxy.isEmpty() ? nlohmann::json()
                                               : nlohmann::json(outcome.proxy.toStdString());
        if (detail) out["detail"] = *detail;
        std::printf("%s\n", out.dump().c_str());
    } else {
        const std::string& url = report.url;
        if (outcome.ok()) {
            // This branch dereferences offset and roundTrip unchecked, as the other one does
            // failure: an ok outcome must carry both times, a failed one its reason.
            const double offset = roundedMs(*outcome.offset);
            std::printf("Amtliche Zeit erreichbar über %s\n", url.c_str());
            if (!outcome.proxy.isEmpty())
                std::printf("Proxy: %s\n", outcome.proxy.toStdString().c_str());
            std::printf("Anzeige im Fenster: %s\n", source.c_str());
            std::printf("Umlaufzeit: %s ms\n", formatMs(roundedMs(*outcome.roundTrip)).c_str());
            // The comparison uses the rounded value. An offset below 0.05 ms has become zero, so
            // the clock is reported as exact and not as "0,0 ms" ahead or behind.
            if (offset > 0)
                std::printf("Die Uhr dieses PCs geht %s ms vor.\n", formatMs(offset).c_str());
            else if (offset < 0)
                std::printf("Die Uhr dieses PCs geht %s ms nach.\n", formatMs(-offset).c_str());
            else
                std::printf("Die Uhr dieses PCs geht genau.\n");
        } else {
            std::printf("Amtliche Zeit nicht erreichbar über %s\n", url.c_str());
            if (!outcome.proxy.isEmpty())
                std::printf("Proxy: %s\n", outcome.proxy.toStdString().c_str());
            std::printf("Grund: %s\n", std::string(failureText(*outcome.failure)).c_str());
            if (detail) std::printf("%s.\n", detail->c_str());
            std::printf("Anzeige im Fenster: %s\n", source.c_str());
        }
    }
    return outcome.ok() ? 0 : 1;
}
