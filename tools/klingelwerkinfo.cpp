// SPDX-License-Identifier: GPL-3.0-or-later
// klingelwerk-info: the school clock's rules on the command line, for school
// admins (German text) and scripts (--json). Exit status 0 ok, 1 failure,
// 2 wrong use (also a bad instant on the command line, and warnings under
// check-calendar --strict).

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <clocale>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <klingelwerk/buildconfig.h>

#include "calendarfile.h"
#include "configlookup.h"
#include "importicscommand.h"
#include "infocommands.h"
#include "planrender.h"
#include "quoted.h"
#include "schoolclock.h"
#include "schoolfile.h"

#if KLINGELWERK_INFO_SYNC
#include "doctorcommand.h"
#include "synccommand.h"
#endif

namespace {

constexpr const char* kUsage =
    "Aufruf: klingelwerk-info state|plan|check-calendar|check-school|import-ics|sync … (Hilfe: "
    "klingelwerk-info "
    "--help)";
constexpr const char* kStateUsage =
    "Aufruf: klingelwerk-info state [--calendar DATEI] [--school DATEI] [--json] "
    "[--bell-offset SEKUNDEN] [ZEITPUNKT … | -]";
constexpr const char* kPlanUsage =
    "Aufruf: klingelwerk-info plan [DATUM] [--calendar DATEI] [--school DATEI] [--json]";
constexpr const char* kCheckUsage =
    "Aufruf: klingelwerk-info check-calendar [DATEI] [--school DATEI] [--calendar DATEI] "
    "[--strict]";
constexpr const char* kSchoolUsage =
    "Aufruf: klingelwerk-info check-school [DATEI] [--school DATEI] [--calendar DATEI] "
    "[--strict]";

// The first error of writing standard output (full disk, closed pipe); the
// exit status tells it.
int outputError = 0;

// A line on standard input longer than this is no instant; the rest of it is
// skipped so that a stray binary file cannot fill the memory.
constexpr std::size_t kMaxLine = 4096;

int usage(const char* line, const std::string& complaint)
{
    std::fprintf(stderr, "%s – %s\n", line, complaint.c_str());
    return 2;
}

void writeAll(int fd, std::string_view data)
{
    while (!data.empty()) {
        const ssize_t n = ::write(fd, data.data(), data.size());
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {  // nowhere left to write to; the exit status tells
            if (fd == STDOUT_FILENO && outputError == 0) outputError = n < 0 ? errno : ENOSPC;
            return;
        }
        data.remove_prefix(static_cast<std::size_t>(n));
    }
}

// Collects standard output and writes it in large pieces: when much has
// gathered, before the program waits for more input, and at the end. A
// script that feeds one line and waits gets its answer; a pipe of thousands
// of lines costs a write per input block, not per line.
class Output {
public:
    ~Output() { flush(); }
    void add(std::string_view s)
    {
        buf_ += s;
        if (buf_.size() >= 1 << 16) flush();
    }
    void flush()
    {
        writeAll(STDOUT_FILENO, buf_);
        buf_.clear();
    }

private:
    std::string buf_;
};

// Lines of standard input without their line end ("\n" or "\r\n").
class LineReader {
public:
    explicit LineReader(Output& out) : out_(out) {}

    // False at the end of input. `tooLong` tells that the line was cut.
    bool next(std::string& line, bool& tooLong)
    {
        line.clear();
        tooLong = false;
        for (;;) {
            const char* from = buf_ + begin_;
            const char* nl = static_cast<const char*>(std::memchr(from, '\n', end_ - begin_));
            const std::size_t take = nl ? static_cast<std::size_t>(nl - from) : end_ - begin_;
            const std::size_t room = kMaxLine + 1 - std::min(line.size(), kMaxLine + 1);
            line.append(from, std::min(take, room));
            if (take > room) tooLong = true;
            begin_ += take;
            if (nl) {
                ++begin_;
                break;
            }
            if (eof_) {
                if (line.empty() && !tooLong) return false;
                break;
            }
            out_.flush();  // about to wait
            begin_ = 0;
            end_ = 0;
            const ssize_t n = ::read(STDIN_FILENO, buf_, sizeof buf_);
            if (n < 0 && errno == EINTR) continue;
            if (n < 0) failed_ = true;
            if (n <= 0)
                eof_ = true;
            else
                end_ = static_cast<std::size_t>(n);
        }
        if (line.size() > kMaxLine) {
            line.resize(kMaxLine);
            tooLong = true;
        }
        if (!line.empty() && line.back() == '\r') line.pop_back();
        return true;
    }
    bool failed() const { return failed_; }

private:
    Output& out_;
    char buf_[1 << 16];
    std::size_t begin_ = 0;
    std::size_t end_ = 0;
    bool eof_ = false;
    bool failed_ = false;
};

std::string_view trimmed(std::string_view s)
{
    const auto first = s.find_first_not_of(" \t");
    if (first == std::string_view::npos) return {};
    return s.substr(first, s.find_last_not_of(" \t") - first + 1);
}

std::filesystem::path shippedCalendar()
{
    return dataDir() / "calendar.json";
}

// Only the shipped calendars keep their old reading (dates as text); any
// other, configured or named on the command line, must hold real days.
bool isShippedCalendar(const std::filesystem::path& file)
{
    std::error_code fileError;
    std::error_code shippedError;
    const auto real = std::filesystem::weakly_canonical(file, fileError);
    const auto data = std::filesystem::weakly_canonical(dataDir(), shippedError);
    return !fileError && !shippedError && isShippedCalendarFile(data, real);
}

// The calendar line of the checks: the shipped one by its state, any other
// by its path.
std::string calendarShown(const std::filesystem::path& file, const std::vector<Holiday>& holidays)
{
    if (!isShippedCalendar(file)) return inQuotes(file.string());
    std::error_code ec;
    const auto real = std::filesystem::weakly_canonical(file, ec);
    const auto data = std::filesystem::weakly_canonical(dataDir(), ec);
    const std::string shown = calendarInUse(data, real, holidays);
    return shown == real.string() ? inQuotes(file.string()) : shown;
}

// The calendar as the program reads it, or a German message on stderr.
std::optional<std::vector<Holiday>> loadCalendar(const std::filesystem::path& file, bool chosen)
{
    CalendarDecode decoded = loadCalendarFile(
        file, isShippedCalendar(file) ? CalendarDates::AsText : CalendarDates::Strict);
    if (decoded.ok()) return std::move(decoded.holidays);
    // The program's own message for a missing file speaks of the shipped one.
    const std::string why = decoded.missing && chosen ? "Die Datei gibt es nicht." : decoded.error;
    // The decoder's messages begin with the file's role; the file goes right
    // after it, so that the role is not said twice.
    constexpr std::string_view role = "Ferienkalender";
    const std::string named = "Ferienkalender " + inQuotes(file.string());
    const std::string text =
        why.starts_with(role) ? named + why.substr(role.size()) : named + ": " + why;
    std::fprintf(stderr, "klingelwerk-info: %s\n", escapeControls(text).c_str());
    return std::nullopt;
}

// The school's plan as the program reads it (the shipped one without a
// school file), or a German message on stderr naming the file.
std::optional<SchoolPlan> loadPlan(const std::filesystem::path& file, bool chosen,
                                   std::vector<std::string>* warnings = nullptr)
{
    if (file.empty()) return SchoolPlan{};
    SchoolDecode decoded = loadSchoolFile(file);
    if (!decoded.ok()) {
        const std::string why =
            decoded.missing && chosen
                ? "Schuldatei " + inQuotes(file.string()) + ": Die Datei gibt es nicht."
                : decoded.error;
        std::fprintf(stderr, "klingelwerk-info: %s\n", escapeControls(why).c_str());
        return std::nullopt;
    }
    if (warnings) *warnings = std::move(decoded.warnings);
    return std::move(decoded.plan);
}

// --school FILE and --calendar FILE (also --school=FILE): the files that
// state, plan and both checks are told to read instead of the ones found.
struct FileOptions {
    std::optional<std::filesystem::path> school;
    std::optional<std::filesystem::path> calendar;
};

// Whether argv[i] is one of the file options; then its file is taken (and i
// moved past it), or the wrong use is told and `exitNow` set.
bool readFileOption(int argc, char** argv, int& i, const char* usageLine, FileOptions& files,
                    std::optional<int>& exitNow)
{
    const std::string_view arg = argv[i];
    const bool school = arg.starts_with("--school");
    if (!school && !arg.starts_with("--calendar")) return false;
    const std::string option = school ? "--school" : "--calendar";
    auto& into = school ? files.school : files.calendar;
    std::string_view value;
    if (arg.size() > option.size() && arg[option.size()] == '=') {
        value = arg.substr(option.size() + 1);
    } else if (arg.size() > option.size()) {
        exitNow = usage(usageLine, "unbekannte Option " + inQuotes(arg));
        return true;
    } else if (i + 1 < argc) {
        value = argv[++i];
    }
    if (into)
        exitNow = usage(usageLine, option + " nur einmal");
    else if (value.empty())
        exitNow = usage(usageLine, "nach " + option + " fehlt die Datei");
    else
        into = std::string(value);
    return true;
}

// The school file and the calendar a command runs on, found (or named) and
// read as the program reads them.
struct LoadedFiles {
    std::filesystem::path school;  // empty: none found, the shipped plan
    std::filesystem::path calendar;
    SchoolPlan plan;  // a shipped calendar's coverage followed
    std::vector<Holiday> holidays;
    bool shipped = false;  // the calendar is a shipped one
};

// Both files, or nothing after a German message on stderr. The school
// file's warnings go to `warnings` when asked for.
std::optional<LoadedFiles> loadFiles(const FileOptions& files,
                                     std::vector<std::string>* warnings = nullptr)
{
    LoadedFiles loaded;
    loaded.school = files.school.value_or(findSchoolFile(dataDir()));
    auto plan = loadPlan(loaded.school, files.school.has_value(), warnings);
    if (!plan) return std::nullopt;
    // Without a calendar named the school's state picks the shipped one.
    loaded.calendar = files.calendar.value_or(findCalendarFile(dataDir(), plan->state));
    auto holidays = loadCalendar(loaded.calendar, files.calendar.has_value());
    if (!holidays) return std::nullopt;
    loaded.shipped = isShippedCalendar(loaded.calendar);
    if (loaded.shipped) followShippedCoverage(*plan, *holidays);
    loaded.plan = std::move(*plan);
    loaded.holidays = std::move(*holidays);
    return loaded;
}

// The rules as the window runs them: the school file and the calendar found
// (or named), the shipped calendar's coverage followed; or nothing, after a
// German message on stderr.
std::optional<SchoolClock> loadClock(const FileOptions& files)
{
    std::optional<LoadedFiles> loaded = loadFiles(files);
    if (!loaded) return std::nullopt;
    return SchoolClock(std::move(loaded->holidays), std::move(loaded->plan));
}

int help()
{
    std::string text =
        std::string("klingelwerk-info ") + buildconfig::version +
        " – die Regeln der Schuluhr Klingelwerk auf der Befehlszeile\n"
        "\n"
        "Aufruf:\n"
        "  klingelwerk-info state [--calendar DATEI] [--school DATEI] [--json]\n"
        "                         [--bell-offset SEKUNDEN] [ZEITPUNKT … | -]\n"
        "  klingelwerk-info plan [DATUM] [--calendar DATEI] [--school DATEI] [--json]\n"
        "  klingelwerk-info check-calendar [DATEI] [--school DATEI] [--calendar DATEI] "
        "[--strict]\n"
        "  klingelwerk-info check-school [DATEI] [--school DATEI] [--calendar DATEI] [--strict]\n"
        "  klingelwerk-info import-ics DATEI.ics [--from DATUM] [--to DATUM] [--free-days]\n"
        "                   [--strict]\n"
        "  klingelwerk-info sync …\n"
        "  klingelwerk-info doctor …\n"
        "  klingelwerk-info --help\n"
        "\n"
        "Befehle:\n"
        "  state           zeigt, was die Uhr zu jedem ZEITPUNKT anzeigt; ohne ZEITPUNKT\n"
        "                  jetzt, nach der Uhr dieses Geräts\n"
        "  plan            zeigt den Plan eines Tages (DATUM JJJJ-MM-TT, ohne DATUM\n"
        "                  heute in Berlin), wie die Uhr ihn fährt: Plan, Stunden,\n"
        "                  Schluss und warum, entfallende Stunden, oder warum frei ist\n"
        "  check-calendar  liest einen Ferienkalender wie das Programm, listet die\n"
        "                  Zeiträume und warnt vor falschen Datumsangaben, Ende vor\n"
        "                  Beginn, falscher Reihenfolge, Überschneidungen und Sommern\n"
        "                  2026 bis 2030 ohne genau einen Eintrag „Sommerferien“ und\n"
        "                  vor Einträgen außerhalb der abgedeckten Zeit\n"
        "  check-school    liest eine Schuldatei (school.json) wie das Programm, zeigt\n"
        "                  die Pläne, die Wochentage, die frühen Schlüsse und die\n"
        "                  Sondertage und warnt vor doppelten Namen, einem frühen\n"
        "                  Schluss, der nichts verkürzt oder vor keinem Eintrag des\n"
        "                  Kalenders liegt, Sondertagen an freien Tagen oder außerhalb\n"
        "                  der abgedeckten Zeit und Ferienkalendern, die nicht zur\n"
        "                  abgedeckten Zeit passen; ein Schluss, der an einem Tag nicht\n"
        "                  das Ende einer Stunde ist, ist ein Fehler\n"
        "                  Beide Prüfungen warnen auch vor Dateien, die andere Benutzer\n"
        "                  nicht lesen können, und vor einer abgedeckten Zeit, die in\n"
        "                  höchstens 90 Tagen endet oder schon geendet hat\n"
        "  import-ics      liest die ganztägigen Termine einer iCalendar-Datei (.ics)\n"
        "                  und gibt sie als Ferienkalender aus (mit --free-days als\n"
        "                  \"FreeDays\" für school.json); jährliche Wiederholungen werden\n"
        "                  von --from bis --to ausgeschrieben (ohne Ende der Wiederholung\n"
        "                  sonst 2026-01-01 bis 2030-12-31), Termine mit Uhrzeit und\n"
        "                  außerhalb des Zeitraums mit Warnung übersprungen\n"
#if KLINGELWERK_INFO_SYNC
        "  sync            fragt die amtliche Zeit beim Zeitdienst ab\n"
        "                  (mehr mit klingelwerk-info sync --help)\n"
        "  doctor          prüft Zeitdienst, Proxy, Gerätezeit, Aufwach-Signal und\n"
        "                  Ferienkalender in einem Durchgang (klingelwerk-info doctor --help)\n"
#else
        "  sync            Zeitabgleich mit dem Zeitdienst; in diesem Build nicht enthalten\n"
#endif
        "\n"
        "Optionen:\n"
        "  --calendar DATEI  dieser Ferienkalender statt des gefundenen (state, plan und\n"
        "                    beide Prüfungen: so wird ein Paar vor dem Verteilen geprüft)\n"
        "  --school DATEI    diese Schuldatei statt der gefundenen\n"
        "  --json            je Zeitpunkt eine Zeile JSON mit \"instant\" (die Eingabe)\n"
        "                    und time, status, index, remaining, progress, label,\n"
        "                    next, calendar, greeting (fehlende Werte als null); bei\n"
        "                    plan eine Zeile mit date, free, reason, plan, periods,\n"
        "                    end, eveOf, specialDay\n"
        "  --bell-offset SEKUNDEN\n"
        "                    (state) so viele Sekunden geht die Klingel vor (37) oder\n"
        "                    nach (-20), -600 bis 600, statt \"BellOffset\" der Schuldatei:\n"
        "                    der Schultag gilt zum Zeitpunkt plus SEKUNDEN, \"time\" bleibt\n"
        "                    die des Zeitpunkts\n"
        "  --strict          Warnungen von check-calendar, check-school und import-ics\n"
        "                    ergeben Exit-Status 2\n"
        "  --from DATUM, --to DATUM\n"
        "                    (import-ics) nur Termine, die einen Tag von DATUM bis DATUM\n"
        "                    (JJJJ-MM-TT, beide eingeschlossen) berühren\n"
        "  --free-days       (import-ics) als \"FreeDays\": [ … ] zum Einfügen in school.json\n"
        "  -h, --help        diese Hilfe\n"
        "\n"
        "Zeitpunkte:\n"
        "  2026-07-01T08:29:59Z, 2026-07-01T10:29:59+02:00, …+0200, …-05:00\n"
        "                    ISO 8601 mit Zeitzone, auch mit Sekundenbruchteilen (…:59.25Z)\n"
        "  2026-07-01T10:29:59\n"
        "                    Ortszeit Berlin; abgelehnt, wo es sie in der Nacht einer\n"
        "                    Zeitumstellung nicht oder zweimal gibt\n"
        "  @1782894599.25    Unix-Sekunden\n"
        "  -                 Zeitpunkte zeilenweise von der Standardeingabe; leere Zeilen\n"
        "                    werden übersprungen\n"
        "\n"
        "Exit-Status:\n"
        "  0  in Ordnung\n"
        "  1  Fehler: Ferienkalender, Schuldatei oder iCalendar-Datei nicht lesbar oder\n"
        "     fehlerhaft; ein Schluss, der nicht das Ende einer Stunde ist (check-school);\n"
        "     Ausgabe nicht schreibbar (volle Platte, geschlossene Pipe); ungültige\n"
        "     Zeilen auf der Standardeingabe (jede wird gemeldet, mit --json als Zeile\n"
        "     mit \"instant\" und \"error\", und die übrigen werden trotzdem ausgewertet)\n"
        "  2  falscher Aufruf, auch ein ungültiger Zeitpunkt oder Tag auf der Befehlszeile;\n"
        "     Warnungen bei check-calendar --strict und check-school --strict\n"
        "\n"
        "Dateien: klingelwerk/school.json und klingelwerk/calendar.json werden zuerst in\n"
        "$XDG_CONFIG_HOME (sonst ~/.config), dann in $XDG_CONFIG_DIRS (sonst /etc/xdg)\n"
        "gesucht; ohne Schuldatei gilt der mitgelieferte Plan. Jeder Ferienkalender außer\n"
        "dem mitgelieferten muss echte Tage der Form JJJJ-MM-TT nennen.\n"
        "\n"
        "Umgebung: KLINGELWERK_TODAY=JJJJ-MM-TT prüft die abgedeckte Zeit so, als wäre\n"
        "heute dieser Tag, und plan zeigt ohne DATUM diesen Tag (sonst das Datum dieses\n"
        "Geräts in Berlin).\n"
        "\n"
        "Mitgelieferter Ferienkalender: " +
        shippedCalendar().string() + "\n";
    writeAll(STDOUT_FILENO, text);
    return 0;
}

// Whole seconds, "-20" or "+37", within the school file's bounds.
std::optional<int> parseBellOffset(std::string_view text)
{
    if (text.starts_with('+')) text.remove_prefix(1);
    int value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || error != std::errc() || end != text.data() + text.size() || value < -600 ||
        value > 600)
        return std::nullopt;
    return value;
}

// What state is called with: [--json] [--bell-offset SECONDS] [--school FILE]
// [--calendar FILE] [INSTANT … | -], "--" ending the options.
struct StateCall {
    bool json = false;
    std::optional<int> bellOffset;  // given on the command line
    FileOptions files;
    std::vector<std::string> items;  // instants in order, "-" for standard input
    std::optional<int> exitNow;      // after --help or a wrong call: end with this status
};

// --bell-offset SECONDS (also --bell-offset=SECONDS) at argv[i], its value
// taken (and i moved past it); the exit status of a wrong use, else nothing.
std::optional<int> readBellOffset(int argc, char** argv, int& i, std::optional<int>& bellOffset)
{
    const std::string_view arg = argv[i];
    // The value may be negative: the next argument is taken as it is.
    std::string_view value;
    if (arg.size() > 13)
        value = arg.substr(14);
    else if (i + 1 < argc)
        value = argv[++i];
    else
        return usage(kStateUsage, "nach --bell-offset fehlen die Sekunden");
    if (bellOffset) return usage(kStateUsage, "--bell-offset nur einmal");
    bellOffset = parseBellOffset(value);
    if (!bellOffset)
        return usage(kStateUsage, "--bell-offset " + inQuotes(value) +
                                      ": keine ganze Zahl von Sekunden von -600 bis 600");
    return std::nullopt;
}

StateCall readStateCall(int argc, char** argv)
{
    StateCall call;
    bool optionsDone = false;
    for (int i = 1; i < argc && !call.exitNow; ++i) {
        const std::string_view arg = argv[i];
        if (optionsDone || arg == "-" || !arg.starts_with("-")) {
            call.items.emplace_back(arg);
        } else if (arg == "--") {
            optionsDone = true;
        } else if (arg == "--json") {
            call.json = true;
        } else if (arg == "--bell-offset" || arg.starts_with("--bell-offset=")) {
            call.exitNow = readBellOffset(argc, argv, i, call.bellOffset);
        } else if (readFileOption(argc, argv, i, kStateUsage, call.files, call.exitNow)) {
            // taken, or its wrong use is in exitNow
        } else if (arg == "-h" || arg == "--help") {
            call.exitNow = help();
        } else {
            call.exitNow = usage(kStateUsage, "unbekannte Option " + inQuotes(arg));
        }
    }
    return call;
}

// Every instant of the command line, checked before anything is shown; "-"
// (standard input) has none of its own. Nothing when one is bad, after a
// message on stderr for each.
std::optional<std::vector<std::optional<Instant>>> commandLineInstants(
    const std::vector<std::string>& items)
{
    std::vector<std::optional<Instant>> instants;
    bool bad = false;
    for (const std::string& item : items) {
        if (item == "-") {
            instants.emplace_back();
            continue;
        }
        const ParsedInstant parsed = parseInstant(item);
        if (!parsed.ok()) {
            std::fprintf(stderr, "klingelwerk-info: Ungültiger Zeitpunkt %s: %s\n",
                         escapeControls(inQuotes(item)).c_str(), parsed.error.c_str());
            bad = true;
        }
        instants.push_back(parsed.instant);
    }
    if (bad) return std::nullopt;
    return instants;
}

// Whether the rules have Berlin's time zone; if not, a message on stderr.
bool berlinZoneReady()
{
    const std::string problem = berlinZoneProblem();
    if (problem.empty()) return true;
    std::fprintf(stderr, "klingelwerk-info: %s\n", problem.c_str());
    return false;
}

// The states of instants one after another, as the window shows them: the
// school day by the bell, the time by the instant.
class StatePrinter {
public:
    StatePrinter(const SchoolClock& clock, const StateCall& call, Output& out)
        : clock_(clock),
          out_(out),
          json_(call.json),
          offsetGiven_(call.bellOffset.has_value()),
          schoolOffset_(clock.plan().bellOffset),
          offset_(call.bellOffset.value_or(schoolOffset_))
    {
    }

    bool json() const { return json_; }

    void show(std::string_view input, Instant instant)
    {
        ClockState state = clock_.evaluate(instant + std::chrono::seconds(offset_));
        if (offset_ != 0) state.time = clock_.evaluate(instant).time;
        if (json_) {
            // A school on the official time reads as always.
            out_.add(schoolOffset_ != 0 || offsetGiven_ ? stateJson(input, state, schoolOffset_)
                                                        : stateJson(input, state));
            out_.add("\n");
        } else {
            if (!first_) out_.add("\n");
            out_.add(stateText(input, instant, state, clock_));
        }
        first_ = false;
    }

    // Line `number` of standard input, which holds no instant: a line of
    // JSON in the output, or a message on stderr.
    void badLine(unsigned long number, const std::string& line, const std::string& error)
    {
        if (json_) {
            out_.add(errorJson(line, error));
            out_.add("\n");
        } else {
            out_.flush();
            std::fprintf(stderr, "klingelwerk-info: Zeile %lu: Ungültiger Zeitpunkt %s: %s\n",
                         number, escapeControls(inQuotes(line)).c_str(), error.c_str());
        }
    }

private:
    const SchoolClock& clock_;
    Output& out_;
    bool json_;
    bool offsetGiven_;
    int schoolOffset_;
    int offset_;
    bool first_ = true;
};

// The instants of standard input, a line each, to its end: 1 when a line
// holds none or the input cannot be read, else 0.
int showStandardInput(StatePrinter& printer, Output& out)
{
    int status = 0;
    LineReader reader(out);
    std::string line;
    bool tooLong = false;
    for (unsigned long number = 1; outputError == 0 && reader.next(line, tooLong); ++number) {
        const std::string_view text = trimmed(line);
        if (text.empty() && !tooLong) continue;
        const ParsedInstant parsed =
            tooLong ? ParsedInstant{std::nullopt, "Zeile zu lang, kein Zeitpunkt."}
                    : parseInstant(text);
        if (parsed.ok()) {
            printer.show(printer.json() ? std::string_view(line) : text, *parsed.instant);
            continue;
        }
        status = 1;
        printer.badLine(number, line, parsed.error);
    }
    if (reader.failed()) {
        out.flush();
        std::fprintf(stderr, "klingelwerk-info: Standardeingabe nicht lesbar: %s\n",
                     std::strerror(errno));
        status = 1;
    }
    return status;
}

// The state at each instant of the call in order, standard input's where
// "-" stands, now without any.
int showStates(const StateCall& call, const std::vector<std::optional<Instant>>& instants,
               const SchoolClock& clock)
{
    Output out;
    StatePrinter printer(clock, call, out);
    if (call.items.empty()) {
        const Instant now = std::chrono::system_clock::now();
        printer.show(formatInstantUtc(now), now);
        return 0;
    }
    int status = 0;
    for (std::size_t k = 0; k < call.items.size(); ++k) {
        if (call.items[k] != "-")
            printer.show(call.items[k], *instants[k]);
        else if (showStandardInput(printer, out) != 0)
            status = 1;
    }
    return status;
}

int runState(int argc, char** argv)
{
    const StateCall call = readStateCall(argc, argv);
    if (call.exitNow) return *call.exitNow;
    const auto instants = commandLineInstants(call.items);
    if (!instants) return 2;
    if (!berlinZoneReady()) return 1;
    const std::optional<SchoolClock> clock = loadClock(call.files);
    if (!clock) return 1;
    return showStates(call, *instants, *clock);
}

// What check-calendar and check-school are called with: [--strict]
// [--school FILE] [--calendar FILE] [FILE], "--" ending the options. The
// positional FILE is the one the command is named after.
struct CheckCall {
    bool strict = false;
    FileOptions files;
    std::optional<int> exitNow;  // after --help or a wrong call: end with this status
};

CheckCall readCheckCall(int argc, char** argv, const char* usageLine, FileRole positional)
{
    CheckCall call;
    bool optionsDone = false;
    for (int i = 1; i < argc && !call.exitNow; ++i) {
        const std::string_view arg = argv[i];
        if (!optionsDone && arg == "--") {
            optionsDone = true;
        } else if (!optionsDone && arg == "--strict") {
            call.strict = true;
        } else if (!optionsDone && (arg == "-h" || arg == "--help")) {
            call.exitNow = help();
        } else if (!optionsDone &&
                   readFileOption(argc, argv, i, usageLine, call.files, call.exitNow)) {
            // taken, or its wrong use is in exitNow
        } else if (!optionsDone && arg.starts_with("-")) {
            call.exitNow = usage(usageLine, "unbekannte Option " + inQuotes(arg));
        } else {
            auto& into = positional == FileRole::School ? call.files.school : call.files.calendar;
            if (into)
                call.exitNow = usage(usageLine, "nur eine Datei");
            else if (arg.empty())
                call.exitNow = usage(usageLine, "leerer Dateiname");
            else
                into = std::string(arg);
        }
    }
    return call;
}

// The warnings and errors of a check on stderr after the listing, and the
// exit status: 1 with errors, 2 with warnings under --strict, else 0.
int reportWarnings(Output& out, const std::vector<std::string>& warnings, bool strict,
                   const std::vector<std::string>& errors = {})
{
    if (warnings.empty() && errors.empty()) {
        out.add("Keine Auffälligkeiten.\n");
        return 0;
    }
    out.flush();
    for (const std::string& w : warnings)
        std::fprintf(stderr, "Warnung: %s\n", escapeControls(w).c_str());
    for (const std::string& e : errors)
        std::fprintf(stderr, "Fehler: %s\n", escapeControls(e).c_str());
    std::string summary;
    if (!errors.empty()) summary = std::to_string(errors.size()) + " Fehler";
    if (!warnings.empty())
        summary += (summary.empty() ? "" : ", ") + std::to_string(warnings.size()) +
                   (warnings.size() == 1 ? " Warnung" : " Warnungen") +
                   (strict ? " (--strict: gelten als Fehler)" : "");
    out.add(summary + ".\n");
    if (!errors.empty()) return 1;
    return strict && !warnings.empty() ? 2 : 0;
}

// What both checks say about the pair of files beyond their content: whether
// the classroom can read them, and whether the coverage runs out soon.
void addFileWarnings(std::vector<std::string>& warnings, const std::filesystem::path& school,
                     const std::filesystem::path& calendar, const SchoolPlan& plan,
                     const std::string& today)
{
    if (!school.empty())
        if (auto w = readabilityWarning(school, FileRole::School)) warnings.push_back(*w);
    if (!isShippedCalendar(calendar))
        if (auto w = readabilityWarning(calendar, FileRole::Calendar)) warnings.push_back(*w);
    if (auto w = coverageWarning(plan, today)) warnings.push_back(*w);
}

// Today for the coverage warning, or a message on stderr (then status 2).
std::optional<std::string> checkToday()
{
    std::string error;
    std::string today = infoToday(error);
    if (today.empty()) {
        std::fprintf(stderr, "klingelwerk-info: %s\n", escapeControls(error).c_str());
        return std::nullopt;
    }
    return today;
}

int runCheckCalendar(int argc, char** argv)
{
    const CheckCall call = readCheckCall(argc, argv, kCheckUsage, FileRole::Calendar);
    if (call.exitNow) return *call.exitNow;
    const auto today = checkToday();
    if (!today) return 2;
    // The coverage the warnings judge by is the school's.
    const std::optional<LoadedFiles> loaded = loadFiles(call.files);
    if (!loaded) return 1;
    const std::filesystem::path& path = loaded->calendar;
    const std::vector<Holiday>& holidays = loaded->holidays;

    Output out;
    out.add("Ferienkalender " + escapeControls(inQuotes(path.string())) + ": " +
            std::to_string(holidays.size()) +
            (holidays.size() == 1 ? " Zeitraum\n" : " Zeiträume\n"));
    if (!call.files.calendar && loaded->shipped)
        out.add("Ferienkalender in Gebrauch: " + escapeControls(calendarShown(path, holidays)) +
                "\n");
    out.add(periodList(holidays));
    std::vector<std::string> warnings;
    for (const CalendarWarning& w : calendarWarnings(holidays, loaded->plan))
        warnings.push_back(w.text);
    addFileWarnings(warnings, loaded->school, path, loaded->plan, *today);
    return reportWarnings(out, warnings, call.strict);
}

int runCheckSchool(int argc, char** argv)
{
    const CheckCall call = readCheckCall(argc, argv, kSchoolUsage, FileRole::School);
    if (call.exitNow) return *call.exitNow;
    const auto today = checkToday();
    if (!today) return 2;
    std::vector<std::string> warnings;
    const std::optional<LoadedFiles> loaded = loadFiles(call.files, &warnings);
    if (!loaded) return 1;
    const std::filesystem::path& path = loaded->school;
    const std::filesystem::path& calendar = loaded->calendar;
    const SchoolPlan& plan = loaded->plan;
    const std::vector<Holiday>& holidays = loaded->holidays;
    const bool shipped = loaded->shipped;

    Output out;
    if (path.empty()) {
        std::string folders;
        for (const auto& f : configFolders()) folders += "  " + f.string() + "\n";
        out.add("Keine Schuldatei gefunden; es gilt der mitgelieferte Plan. Gesucht in:\n" +
                escapeControls(folders, true));
    } else {
        out.add("Schuldatei " + escapeControls(inQuotes(path.string())) + "\n");
    }
    out.add(escapeControls(planSummary(plan), true));
    out.add("Ferienkalender: " + escapeControls(calendarShown(calendar, holidays)) + "\n");
    if (auto w = unsetCoverageWarning(plan, shipped)) warnings.push_back(std::move(*w));
    for (std::string& w : schoolWarnings(plan, holidays, shipped)) warnings.push_back(std::move(w));
    addFileWarnings(warnings, path, calendar, plan, *today);
    // An end that is no lesson's end leaves the day without a last lesson to
    // count down to: the window cannot run such a day.
    const std::vector<std::string> errors = SchoolClock(holidays, plan).endTimeProblems();
    return reportWarnings(out, warnings, call.strict, errors);
}

// plan [DATE] [--school FILE] [--calendar FILE] [--json]: the plan of one
// Berlin day, as the window would run it.
int runPlan(int argc, char** argv)
{
    bool json = false;
    FileOptions files;
    std::optional<std::string> date;
    bool optionsDone = false;
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        std::optional<int> exitNow;
        if (optionsDone || !arg.starts_with("-")) {
            if (date) return usage(kPlanUsage, "nur ein Datum");
            date = std::string(arg);
        } else if (arg == "--") {
            optionsDone = true;
        } else if (arg == "--json") {
            json = true;
        } else if (arg == "-h" || arg == "--help") {
            return help();
        } else if (readFileOption(argc, argv, i, kPlanUsage, files, exitNow)) {
            if (exitNow) return *exitNow;
        } else {
            return usage(kPlanUsage, "unbekannte Option " + inQuotes(arg));
        }
    }
    std::string key;
    if (date) {
        key = *date;
    } else if (const auto today = checkToday()) {
        key = *today;
    } else {
        return 2;
    }
    if (!berlinZoneReady()) return 1;
    const ParsedDay day = parseDay(key);
    if (!day.noon) {
        std::fprintf(stderr, "klingelwerk-info: Ungültiges Datum %s: %s\n",
                     escapeControls(inQuotes(key)).c_str(), day.error.c_str());
        return 2;
    }
    const std::optional<SchoolClock> clock = loadClock(files);
    if (!clock) return 1;
    const DayPlan plan = clock->dayPlan(*day.noon);
    Output out;
    out.add(json ? dayPlanJson(key, plan) + "\n" : dayPlanText(*day.noon, plan, *clock));
    return 0;
}

int dispatch(int argc, char** argv)
{
    if (argc < 2) return usage(kUsage, "Befehl fehlt");
    const std::string_view command = argv[1];
    if (command == "-h" || command == "--help" || command == "help") return help();
    if (command == "state") return runState(argc - 1, argv + 1);
    if (command == "plan") return runPlan(argc - 1, argv + 1);
    if (command == "check-calendar") return runCheckCalendar(argc - 1, argv + 1);
    if (command == "check-school") return runCheckSchool(argc - 1, argv + 1);
    if (command == "import-ics") return runImportIcs(argc - 1, argv + 1);
    if (command == "sync") {
#if KLINGELWERK_INFO_SYNC
        // Through the school's own proxy, as the window goes; without a
        // readable school file that way is unknown, and no other is taken.
        const std::optional<SchoolPlan> plan = loadPlan(findSchoolFile(dataDir()), false);
        if (!plan) return 1;
        std::optional<QString> proxy;
        if (plan->proxy) proxy = QString::fromStdString(*plan->proxy);
        return runSync(argc - 1, argv + 1, proxy);
#else
        std::fputs(
            "klingelwerk-info: Dieser Build kann nicht mit dem Zeitdienst abgleichen "
            "(ohne „sync“ gebaut).\n",
            stderr);
        return 2;
#endif
    }
#if KLINGELWERK_INFO_SYNC
    if (command == "doctor") return runDoctor(argc - 1, argv + 1);
#endif
    return usage(kUsage, "unbekannter Befehl " + inQuotes(command));
}

}  // namespace

int main(int argc, char** argv)
{
    // System messages (strerror) in the user's language where the system has
    // them; numbers keep the C form, which the output is written for.
    std::setlocale(LC_ALL, "");
    std::setlocale(LC_NUMERIC, "C");
    // A closed pipe is an output error like a full disk, not a silent death.
    std::signal(SIGPIPE, SIG_IGN);
    const int status = dispatch(argc, argv);
    if (outputError != 0) {
        std::fprintf(stderr, "klingelwerk-info: Ausgabe nicht möglich: %s\n",
                     std::strerror(outputError));
        return 1;
    }
    return status;
}
