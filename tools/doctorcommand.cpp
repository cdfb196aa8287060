// SPDX-License-Identifier: GPL-3.0-or-later
#include "doctorcommand.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDateTime>
#include <QSslCertificate>
#include <QUrl>
#include <QVariant>

#include <nlohmann/json.hpp>

#include "calendarcheck.h"
#include "calendarfile.h"
#include "clockmodel.h"
#include "configlookup.h"
#include "holiday.h"
#include "instanttext.h"
#include "keptconfig.h"
#include "safefile.h"
#include "schoolcheck.h"
#include "schoolfile.h"
#include "soundplayer.h"
#include "synccommand.h"
#include "textescape.h"
#include "wakewatcher.h"

namespace {

// Checks in one run what the clock depends on and prints the result as text or as one JSON object.
// runDoctor reads the arguments and today's date, examine gathers everything into one Findings,
// and printJson or printText only reads from it. The files come first, because the plan in force
// supplies the proxy for the time service check; without such a plan that check is not made. Wake
// detection and sound are examined independently of the files. The single verdict allWell decides
// both the closing line and the exit code, and sound has no part in it.
constexpr const char* help =
    "Aufruf: klingelwerk-info doctor [--url URL] [--ca-file PEM] [--json]\n"
    "\n"
    "Prüft in einem Durchgang, was die Uhr zum Arbeiten braucht: den Zeitdienst\n"
    "(über den Proxy, den auch das Fenster nimmt), die Abweichung der Gerätezeit,\n"
    "den Systembus und das Aufwach-Signal von logind, welche Dateien gelesen werden\n"
    "(und ob statt einer fehlerhaften die zuletzt gültige Fassung gilt), ob andere\n"
    "Benutzer sie lesen können und bis wann der Ferienkalender reicht (Warnung ab\n"
    "90 Tagen vor dem Ende), und ob ein Tongerät das Signal zum Stundenende annimmt.\n"
    "\n"
    "  --url URL       anderer Zeitdienst (nur wss://…); sonst der eingebaute\n"
    "  --ca-file PEM   Zertifikate, denen zusätzlich zu denen des Systems vertraut wird\n"
    "  --json          ein JSON-Objekt statt Text\n"
    "\n"
    "Rückgabewert: 0 alles in Ordnung, 1 etwas nicht, 2 falscher Aufruf.\n";

// The school file and the calendar the clock runs on, found and read as the
// program does, kept copies included.
struct FilesCheck {
    std::filesystem::path school;  // empty: none, the built-in plan
    // Starts true because having no school file is a valid state; only a file that exists and
    // fails clears it.
    bool schoolOk = true;          // the school file (or its absence) holds
    std::string schoolError;
    std::filesystem::path calendar;
    std::string calendarShown;  // "mitgeliefert für …" for a shipped one, else the path
    // Can be false while the clock still runs on a kept copy: it speaks of the calendar file
    // itself, or of a coverage that has run out.
    bool calendarOk = false;
    std::string calendarError;
    bool proxyKnown = false;  // a plan is in force, so its proxy is the window's
    SchoolPlan plan;          // in force; the shipped one when nothing holds
    std::vector<ConfigFallback> fallbacks;
    std::vector<std::string> warnings;  // the classroom cannot read a file; coverage ends soon
    // Read from the plan at each call, so it follows when checkFiles replaces the plan or adjusts
    // its coverage.
    std::string coverageEnd() const { return plan.coverageEnd; }
};

// The pointer leads into check.fallbacks and holds only while that vector lives unchanged. Null
// means that no kept copy stands in for this role.
const ConfigFallback* fallbackFor(const FilesCheck& check, ConfigFallback::Role role)
{
    for (const ConfigFallback& f : check.fallbacks)
        if (f.role == role) return &f;
    return nullptr;
}

FilesCheck checkFiles(const std::string& today)
{
    FilesCheck check;
    const std::filesystem::path data = dataDir();
    // Succeeds also when a kept copy replaces a broken file, so ok() alone does not say that the
    // files on disk are good.
    Configuration config = loadConfigurationInForce(data);
    bool shipped = true;
    if (config.ok()) {
        check.school = config.schoolFile;
        check.calendar = config.calendarFile;
        shipped = config.calendarShipped;
        check.plan = std::move(config.plan);
        // Must come before the fallbackFor calls below, which search check.fallbacks and not the
        // configuration.
        check.fallbacks = std::move(config.fallbacks);
        check.proxyKnown = true;
        check.calendarOk = true;
        check.calendarShown = calendarInUse(data, check.calendar, config.holidays);
        // A fallback means the file is broken although a plan is in force: the file is reported as
        // failed, yet proxyKnown stays true and the time service is still asked.
        if (const ConfigFallback* f = fallbackFor(check, ConfigFallback::Role::School)) {
            check.schoolOk = false;
            check.schoolError = f->error;
        }
        if (const ConfigFallback* f = fallbackFor(check, ConfigFallback::Role::Calendar)) {
            check.calendarOk = false;
            check.calendarError = f->error;
        }
    } else {
        // Nothing holds and no kept copy stands in: each file on its own, so
        // that both are reported.
        check.school = findSchoolFile(data);
        // Without a school file nothing is read: schoolOk stays true and check.plan stays the
        // built-in plan, which the calendar search below then uses.
        if (!check.school.empty()) {
            SchoolDecode read = loadSchoolFile(check.school);
            check.schoolOk = read.ok();
            check.schoolError = read.error;
            if (read.ok()) check.plan = std::move(read.plan);
        }
        // A school file that failed to load leaves only the default plan here, whose proxy need
        // not be the one the school set.
        check.proxyKnown = check.schoolOk;
        // Comes after the school file, because the state in its plan decides which calendar is
        // looked for.
        check.calendar = findCalendarFile(data, check.plan.state);
        shipped = isShippedCalendarFile(data, check.calendar);
        // The dates of a shipped calendar are taken as text, those of any other calendar are
        // decoded strictly.
        const CalendarDecode decoded = loadCalendarFile(
            check.calendar, shipped ? CalendarDates::AsText : CalendarDates::Strict);
        check.calendarOk = decoded.ok();
        check.calendarError = decoded.error;
        // Has to run before the coverage is compared with today, as it may change the plan's
        // coverage.
        if (shipped && decoded.ok()) followShippedCoverage(check.plan, decoded.holidays);
        check.calendarShown = calendarInUse(data, check.calendar, decoded.holidays);
    }
    // Text comparison of yyyy-MM-dd dates. The last covered day still passes: with an end of
    // 2030-08-21 the calendar fails from 2030-08-22 on. A calendar that has already failed keeps
    // its first error, which says more than the expiry would.
    if (check.calendarOk && check.coverageEnd() < today) {
        check.calendarOk = false;
        check.calendarError = "Der Ferienkalender deckt nur Tage bis " +
                              dotted(check.coverageEnd()) + " ab; bitte Termine erneuern.";
    } else if (auto w = coverageWarning(check.plan, today)) {
        check.warnings.push_back(*w);
    }
    // An empty path means that there is no school file whose permissions could be looked at.
    if (!check.school.empty())
        if (auto w = readabilityWarning(check.school, FileRole::School))
            check.warnings.push_back(*w);
    // Only a calendar that does not come with the program is tested for being readable by other
    // users.
    if (!shipped)
        if (auto w = readabilityWarning(check.calendar, FileRole::Calendar))
            check.warnings.push_back(*w);
    return check;
}

const char* roleName(ConfigFallback::Role role)
{
    return role == ConfigFallback::Role::School ? "school" : "calendar";
}

// "       Es gilt die letzte gültige Fassung vom 12.09.2026 (…)." under a broken file's line.
void printFallback(const ConfigFallback* f)
{
    // Accepts null, so callers can hand over the result of fallbackFor as it is.
    if (!f) return;
    std::printf("       Es gilt die zuletzt gültige Fassung vom %s, aufbewahrt in %s.\n",
                dotted(f->keptOn).c_str(),
                escapeControls(keptConfigurationFolder().string()).c_str());
}

struct WakeCheck {
    bool bus = false;     // the system bus answers
    bool logind = false;  // org.freedesktop.login1 is there (or can be started)
    bool subscribed = false;
    bool ok() const { return bus && logind && subscribed; }
};

// Asks the bus itself about logind and then makes a real subscription, because a bus that answers
// does not yet prove that wake signals would arrive.
WakeCheck checkWake()
{
    WakeCheck check;
    QDBusConnection bus = QDBusConnection::systemBus();
    check.bus = bus.isConnected();
    // Nothing else can be asked without a bus, so the other two flags stay false and ok() fails.
    if (!check.bus) return check;
    const QString logind = QStringLiteral("org.freedesktop.login1");
    // A bus that does not answer must not hold the report for D-Bus's 25 s default.
    constexpr int timeoutMs = 3000;
    // An error, a timeout or an empty reply gives an invalid QVariant, which the callers turn into
    // false or an empty list. No failure needs a branch of its own.
    auto ask = [&](const QString& method, const QVariantList& arguments) {
        QDBusMessage call = QDBusMessage::createMethodCall(
            QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
            QStringLiteral("org.freedesktop.DBus"), method);
        call.setArguments(arguments);
        // Blocks, so no event loop is needed. Each question may take 3 seconds, 6 for the two
        // asked below.
        const QDBusMessage reply = bus.call(call, QDBus::Block, timeoutMs);
        return reply.type() == QDBusMessage::ReplyMessage && !reply.arguments().isEmpty()
                   ? reply.arguments().first()
                   : QVariant();
    };
    // The list of startable names is fetched only when nobody owns the name now; a logind that the
    // bus can start on demand counts as present.
    check.logind = ask(QStringLiteral("NameHasOwner"), {logind}).toBool() ||
                   ask(QStringLiteral("ListActivatableNames"), {}).toStringList().contains(logind);
    // WakeWatcher subscribes in its constructor, so listening() is settled at once. The watcher is
    // dropped on return; only the answer is kept.
    const WakeWatcher watcher;
    check.subscribed = watcher.listening();
    return check;
}

// What the doctor says of the sound device, in German.
struct SoundCheck {
    bool checked = false;
    bool ok = false;
    std::string detail;
};

// Asks the device as the window's signal would, but never starts a sound
// server to answer: the doctor checks, it does not change the session.
SoundCheck checkSound()
{
    // A server address the user has already set is left alone. Otherwise the session's own socket
    // is named, since the PulseAudio client library starts no server of its own when it is given
    // an explicit address.
    if (!qEnvironmentVariableIsSet("PULSE_SERVER")) {
        const QByteArray runtime = qgetenv("XDG_RUNTIME_DIR");
        // Without a runtime directory no socket can be named, and asking the device might start a
        // server. So the check is left out and `checked` stays false.
        if (runtime.isEmpty()) return {false, false, "XDG_RUNTIME_DIR fehlt"};
        // Must be set before SoundPlayer::check opens the device. It holds for the whole process
        // from here on.
        qputenv("PULSE_SERVER", "unix:" + runtime + "/pulse/native");
    }
    const SoundPlayer::Check check = SoundPlayer::check();
    if (check.ok) return {true, true, check.detail};
    // The three error numbers with a plain meaning get their own wording; for the others the
    // system's error text follows.
    if (check.error == ENOENT || check.error == ENODEV)
        return {true, false, "ALSA kennt kein Gerät „default“"};
    if (check.error == ECONNREFUSED)
        return {true, false, "ALSA „default“: kein Tondienst antwortet"};
    // An error number of 0 has no system text, so the player's own detail is shown instead.
    return {true, false,
            "ALSA „default“ öffnet nicht: " +
                (check.error != 0 ? fileErrorText(check.error) : check.detail)};
}

// Both marks are six characters wide. With the space after them they fill seven columns, the
// indent of the lines printed without a mark.
const char* mark(bool ok)
{
    return ok ? "OK    " : "FEHLER";
}

// Everything the doctor looked at.
struct Findings {
    FilesCheck files;
    std::optional<SyncReport> sync;  // absent: not asked, the proxy being unknown
    // A default outcome when nothing was asked, so `sync` must be tested before a failed outcome
    // is read as an unreachable service.
    SyncOutcome outcome;             // the sync's; empty when there is none
    std::optional<std::string> detail;
    WakeCheck wake;
    SoundCheck sound;
    bool allWell = false;
};

// Takes the options by value, because the plan's proxy is written into them before the
// synchronisation.
Findings examine(ClockModel::Options options, const std::string& today)
{
    Findings f;
    f.files = checkFiles(today);
    // Without a plan in force its proxy is unknown: the check would go
    // another way than the window, so it is not made.
    if (f.files.proxyKnown) {
        // A plan without a proxy leaves configuredProxy as the caller passed it.
        if (f.files.plan.proxy)
            options.configuredProxy = QString::fromStdString(*f.files.plan.proxy);
        f.sync = synchronizeOnce(options);
    }
    if (f.sync) {
        f.outcome = f.sync->outcome;
        // Asked once here, so that text and JSON output show the same detail.
        f.detail = certificateDetail(f.outcome, QDateTime::currentDateTimeUtc());
    }
    f.wake = checkWake();
    // A room without loudspeakers is no fault: the signal is an option.
    f.sound = checkSound();
    // A time service that was not asked counts against the verdict, and so does a single warning,
    // for instance about coverage that ends soon. f.sound is left out on purpose.
    f.allWell = f.sync && f.outcome.ok() && f.wake.ok() && f.files.calendarOk && f.files.schoolOk &&
                f.files.warnings.empty();
    return f;
}

nlohmann::ordered_json serviceJson(const Findings& f)
{
    const SyncOutcome& outcome = f.outcome;
    nlohmann::ordered_json service;
    // "ok" is false both for a failed check and for one not made; "checked" tells them apart.
    service["ok"] = f.sync && outcome.ok();
    service["checked"] = f.sync.has_value();
    // Null when the service was not asked, so the key is there in both cases.
    service["url"] = f.sync ? nlohmann::json(f.sync->url) : nlohmann::json();
    service["proxy"] = proxyJson(outcome);
    service["reason"] = reasonJson(outcome);
    // Unlike its neighbours this key is missing, not null, when there is nothing to say.
    if (f.detail) service["detail"] = *f.detail;
    service["rttMs"] = msJson(outcome.roundTrip);
    service["offsetMs"] = msJson(outcome.offset);
    return service;
}

nlohmann::ordered_json calendarJson(const FilesCheck& files)
{
    nlohmann::ordered_json cal;
    cal["path"] = files.calendar.string();
    cal["shown"] = files.calendarShown;
    cal["ok"] = files.calendarOk;
    // An empty error text becomes null, so readers need not tell an empty string from no error.
    cal["error"] =
        files.calendarError.empty() ? nlohmann::json() : nlohmann::json(files.calendarError);
    // Stays yyyy-MM-dd here, while the text output shows the same date through dotted().
    cal["coverageEnd"] = files.coverageEnd();
    return cal;
}

nlohmann::ordered_json fallbacksJson(const std::vector<ConfigFallback>& fallbacks)
{
    // Made an array explicitly: a default JSON value is null, so an empty list would print as null
    // and not as [].
    nlohmann::ordered_json list = nlohmann::ordered_json::array();
    for (const ConfigFallback& f : fallbacks)
        list.push_back(nlohmann::ordered_json{{"role", roleName(f.role)},
                                              {"file", f.file.string()},
                                              {"error", f.error},
                                              {"keptOn", f.keptOn}});
    return list;
}

nlohmann::ordered_json freeDaysJson(const std::vector<Holiday>& freeDays)
{
    nlohmann::ordered_json list = nlohmann::ordered_json::array();
    for (const Holiday& h : freeDays)
        list.push_back(
            nlohmann::ordered_json{{"Name", h.name}, {"Start", h.start}, {"End", h.end}});
    return list;
}

void printJson(const Findings& f)
{
    using nlohmann::json;
    const FilesCheck& files = f.files;
    nlohmann::ordered_json out;
    out["ok"] = f.allWell;
    out["timeService"] = serviceJson(f);
    out["systemBus"] = f.wake.bus;
    out["wakeDetection"] = f.wake.ok();
    // A braced list whose items are all pairs beginning with a string becomes a JSON object, not
    // an array.
    out["sound"] = {{"checked", f.sound.checked}, {"ok", f.sound.ok}, {"detail", f.sound.detail}};
    out["calendar"] = calendarJson(files);
    // Null stands for no school file, that is, for the built-in plan.
    out["schoolFile"] = files.school.empty() ? json() : json(files.school.string());
    out["schoolError"] = files.schoolOk ? json() : json(files.schoolError);
    out["bellOffset"] = files.plan.bellOffset;
    out["fallbacks"] = fallbacksJson(files.fallbacks);
    out["freeDays"] = freeDaysJson(files.plan.freeDays);
    out["warnings"] = files.warnings;
    // dump() without an indent writes everything on one line, so the output is one object on one
    // line.
    std::printf("%s\n", out.dump().c_str());
}

void printService(const Findings& f)
{
    const SyncOutcome& outcome = f.outcome;
    const std::string via =
        outcome.proxy.isEmpty() ? "direkt" : "über den Proxy " + outcome.proxy.toStdString();
    // Has to come first: without a sync the outcome is empty and there is no URL to print. The
    // reason given holds because proxyKnown is false only where the school file failed to load.
    if (!f.sync) {
        std::printf("%s Zeitdienst: nicht geprüft, weil die Schuldatei nicht lesbar ist\n",
                    mark(false));
    } else if (outcome.ok()) {
        // Relies on a good outcome carrying both the round trip and the offset; they are
        // dereferenced without a further test.
        std::printf("%s Zeitdienst: erreichbar (%s, %s), Umlaufzeit %s ms\n", mark(true),
                    f.sync->url.c_str(), via.c_str(),
                    formatMs(roundedMs(*outcome.roundTrip)).c_str());
        std::printf("       Gerätezeit: %s\n", driftText(roundedMs(*outcome.offset)).c_str());
    } else {
        std::printf("%s Zeitdienst: nicht erreichbar (%s, %s)\n", mark(false), f.sync->url.c_str(),
                    via.c_str());
        // Relies on an outcome that is not ok having its failure set.
        std::printf("       Grund: %s\n", std::string(failureText(*outcome.failure)).c_str());
        if (f.detail) std::printf("       %s.\n", f.detail->c_str());
        std::printf("       Gerätezeit: unbekannt, ohne Zeitdienst nicht messbar\n");
    }
}

void printWake(const WakeCheck& wake)
{
    std::printf("%s Systembus: %s\n", mark(wake.bus), wake.bus ? "erreichbar" : "nicht erreichbar");
    // Needs bus, logind and subscription together. The bus has its own line above, so "OK" there
    // and "FEHLER" here can stand side by side.
    if (wake.ok())
        std::printf("%s Aufwachen: wird erkannt (logind, PrepareForSleep)\n", mark(true));
    else
        std::printf(
            "%s Aufwachen: wird nicht erkannt (%s); die Uhr zählt trotzdem richtig "
            "weiter, gleicht aber erst beim nächsten Abgleich neu ab\n",
            mark(false), !wake.bus ? "kein Systembus" : "logind fehlt");
}

// Prints no mark in any of its three cases, because the sound never changes the verdict.
void printSound(const SoundCheck& sound)
{
    if (!sound.checked)
        std::printf(
            "       Ton: nicht geprüft, ohne Benutzersitzung (%s) würde erst ein "
            "Tondienst gestartet\n",
            sound.detail.c_str());
    else if (sound.ok)
        std::printf("       Ton: %s nimmt das „Signal zum Stundenende“ an\n",
                    escapeControls(sound.detail).c_str());
    else
        std::printf(
            "       Ton: kein Gerät für das „Signal zum Stundenende“ (%s); die Uhr "
            "läuft ohne\n",
            escapeControls(sound.detail).c_str());
}

void printCalendar(const FilesCheck& files)
{
    if (files.calendarOk) {
        // A shipped calendar is named by its state, and its file follows.
        const std::string file = files.calendar.string();
        // calendarShown is the bare path for a calendar that is not shipped; the comparison keeps
        // that path from being printed twice.
        const std::string shown =
            files.calendarShown == file ? file : files.calendarShown + " (" + file + ")";
        std::printf("%s Ferienkalender: %s, deckt die Tage bis %s ab\n", mark(true),
                    escapeControls(shown).c_str(), dotted(files.coverageEnd()).c_str());
    } else {
        std::printf("%s Ferienkalender: %s: %s\n", mark(false),
                    escapeControls(files.calendar.string()).c_str(),
                    escapeControls(files.calendarError).c_str());
        // Prints nothing when no kept copy is in use, as with a calendar that has merely run out.
        printFallback(fallbackFor(files, ConfigFallback::Role::Calendar));
    }
}

void printSchool(const FilesCheck& files)
{
    // Neither a missing nor a good school file gets a mark; only a broken one is marked, since
    // only that fails the verdict.
    if (files.school.empty()) {
        std::printf("       Schuldatei: keine, es gilt der eingebaute Klingelplan\n");
    } else if (files.schoolOk) {
        std::printf("       Schuldatei: %s\n", escapeControls(files.school.string()).c_str());
    } else {
        std::printf("%s Schuldatei: %s\n", mark(false), escapeControls(files.schoolError).c_str());
        printFallback(fallbackFor(files, ConfigFallback::Role::School));
    }
}

// What the school file says beyond the findings: the bell's offset, its own
// free days, the coverage of a kept copy in force, and the warnings.
void printSchoolNotes(const FilesCheck& files)
{
    // A bell on the official time is no finding.
    if (const int offset = files.plan.bellOffset; offset != 0)
        std::printf("       Klingel: geht %d s %s (BellOffset der Schuldatei)\n",
                    offset > 0 ? offset : -offset, offset > 0 ? "vor" : "nach");
    // Left out altogether when the school has no free days of its own, so no heading stands over
    // an empty list.
    if (!files.plan.freeDays.empty()) {
        std::printf("       Eigene freie Tage der Schule:\n");
        // periodList escapes the names; every line gets the findings' indent.
        const std::string list = periodList(files.plan.freeDays);
        std::size_t from = 0;
        // Cuts the list at its line ends. For "a\nb\n" it prints "a", goes on at 2, prints "b" and
        // reaches 4, the length, so the last line end adds no empty line. Text without a final
        // line end would be printed too, as substr stops at the end of the string.
        while (from < list.size()) {
            const std::size_t to = list.find('\n', from);
            std::printf("       %s\n", list.substr(from, to - from).c_str());
            from = to == std::string::npos ? list.size() : to + 1;
        }
    }
    if (!files.fallbacks.empty())
        std::printf("       Abgedeckt sind nach der geltenden Fassung die Tage bis %s\n",
                    dotted(files.coverageEnd()).c_str());
    // The same warnings that made allWell false in examine, so the closing line does not
    // contradict them.
    for (const std::string& w : files.warnings)
        std::printf("       Warnung: %s\n", escapeControls(w).c_str());
}

void printText(const Findings& f)
{
    printService(f);
    printWake(f.wake);
    printSound(f.sound);
    printCalendar(f.files);
    printSchool(f.files);
    printSchoolNotes(f.files);
    // Both texts are literals without a percent sign, so either can be the format itself.
    std::printf(f.allWell ? "Alles in Ordnung.\n" : "Nicht alles in Ordnung.\n");
}

}  // namespace

int runDoctor(int argc, char** argv)
{
    // Declared here and not in a helper, so that an application object put into it lives until the
    // checks have run and the report is printed.
    std::optional<QCoreApplication> app;
    const ServiceCall call = readServiceCall(argc, argv, "doctor", help, app);
    // Set when the call is already settled; its value is the exit code and nothing is examined.
    if (call.exitNow) return *call.exitNow;
    std::string todayError;
    // Determined once and handed down, so the coverage error and the coverage warning are judged
    // by the same day.
    const std::string today = infoToday(todayError);
    if (today.empty()) {
        std::fprintf(stderr, "klingelwerk-info: %s\n", escapeControls(todayError).c_str());
        // Without a date the coverage cannot be judged, so the run ends before any check, with a
        // code different from the 1 of a bad finding.
        return 2;
    }
    const Findings findings = examine(call.options, today);
    if (call.json)
        printJson(findings);
    else
        printText(findings);
    return findings.allWell ? 0 : 1;
}
