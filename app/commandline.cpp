// SPDX-License-Identifier: GPL-3.0-or-later
#include "commandline.h"

#include <array>
#include <chrono>
#include <memory>
#include <set>

#include <QDate>
#include <QRegularExpression>
#include <QTime>

#include <unicode/timezone.h>

#include <klingelwerk/buildconfig.h>

#include "qtquoted.h"

namespace {

// Qt's general options, as QGuiApplication and QApplication read them, with
// one or two leading dashes.
struct QtOption {
    const char* name;
    bool takesValue;
};
constexpr std::array<QtOption, 17> qtOptions{{
    {"platform", true},
    {"platformpluginpath", true},
    {"platformtheme", true},
    {"plugin", true},
    {"qwindowgeometry", true},
    {"qwindowicon", true},
    {"qwindowtitle", true},
    {"session", true},  // a session manager restarts programs with it
    {"style", true},
    {"stylesheet", true},
    {"display", true},
    {"geometry", true},
    {"reverse", false},
    {"widgetcount", false},
    {"nograb", false},
    {"dograb", false},
    {"sync", false},
}};

const QtOption* findQtOption(const QString& word)
{
    for (const QtOption& option : qtOptions)
        if (word == QLatin1String(option.name)) return &option;
    return nullptr;
}

// Offset from UTC in Berlin at `at`, in milliseconds.
std::int64_t berlinOffset(const icu::TimeZone& zone, std::int64_t at)
{
    int32_t raw = 0;
    int32_t dst = 0;
    UErrorCode status = U_ZERO_ERROR;
    zone.getOffset(static_cast<UDate>(at), false, raw, dst, status);
    return std::int64_t(raw) + dst;
}

}  // namespace

BerlinTime parseBerlinTime(const QString& text)
{
    static const QRegularExpression form(
        QStringLiteral("^(\\d{4})-(\\d{2})-(\\d{2})T(\\d{2}):(\\d{2})(?::(\\d{2}))?$"));
    const QRegularExpressionMatch match = form.match(text);
    if (!match.hasMatch())
        return {std::nullopt, inQuotes(text) + QStringLiteral(" ist kein Zeitpunkt wie "
                                                              "2026-07-01T08:00 oder "
                                                              "2026-07-01T08:00:30")};
    const QDate date(match.captured(1).toInt(), match.captured(2).toInt(),
                     match.captured(3).toInt());
    const QTime time(match.captured(4).toInt(), match.captured(5).toInt(),
                     match.captured(6).isEmpty() ? 0 : match.captured(6).toInt());
    if (!date.isValid() || !time.isValid())
        return {std::nullopt, inQuotes(text) + QStringLiteral(" ist kein gültiger Zeitpunkt")};

    // The wall time read as if it were UTC; each offset that Berlin has a day
    // before or after it is a candidate, and a candidate counts when Berlin
    // has that offset at the instant it gives. A day apart covers every clock
    // change, as no two lie within two days of each other.
    constexpr std::int64_t dayMs = 86'400'000;
    const std::int64_t wall = (date.toJulianDay() - QDate(1970, 1, 1).toJulianDay()) * dayMs +
                              time.msecsSinceStartOfDay();
    const std::unique_ptr<icu::GregorianCalendar> cal = SchoolClock::cal();
    const icu::TimeZone& zone = cal->getTimeZone();
    std::set<std::int64_t> found;
    for (const std::int64_t offset :
         {berlinOffset(zone, wall - dayMs), berlinOffset(zone, wall + dayMs)})
        if (berlinOffset(zone, wall - offset) == offset) found.insert(wall - offset);
    if (found.empty())
        return {std::nullopt, QStringLiteral("den Zeitpunkt ") + inQuotes(text) +
                                  QStringLiteral(" gibt es in Berlin nicht: In dieser Nacht "
                                                 "wird die Uhr vorgestellt")};
    if (found.size() > 1)
        return {std::nullopt, QStringLiteral("den Zeitpunkt ") + inQuotes(text) +
                                  QStringLiteral(" gibt es in Berlin zweimal: In dieser Nacht "
                                                 "wird die Uhr zurückgestellt")};
    return {Instant(std::chrono::milliseconds(*found.begin())), {}};
}

CommandLine parseCommandLine(int argc, const char* const* argv)
{
    CommandLine line;
    auto wrong = [&line](QString complaint) {
        line.action = CommandLine::Action::wrong;
        line.complaint = std::move(complaint);
        return line;
    };
    for (int i = 1; i < argc; ++i) {
        const QString arg = QString::fromLocal8Bit(argv[i]);
        if (arg == QLatin1String("--help") || arg == QLatin1String("-h")) {
            line.action = CommandLine::Action::help;
            return line;
        }
        if (arg == QLatin1String("--version") || arg == QLatin1String("-V")) {
            line.action = CommandLine::Action::version;
            return line;
        }
        if (arg == QLatin1String("--fullscreen")) {
            line.fullScreen = true;
            continue;
        }
        if (arg == QLatin1String("--list-screens")) {
            line.listScreens = true;
            continue;
        }
        if (arg.startsWith(QLatin1String("--screen="))) {
            line.screen = arg.mid(9);
            if (line.screen.isEmpty())
                return wrong(QStringLiteral("nach --screen= fehlt der Name eines Bildschirms"));
            continue;
        }
        if (arg == QLatin1String("--at") || arg.startsWith(QLatin1String("--at="))) {
            QString value;
            if (arg.startsWith(QLatin1String("--at="))) {
                value = arg.mid(5);
            } else {
                if (i + 1 >= argc || argv[i + 1][0] == '-')
                    return wrong(
                        QStringLiteral("nach --at fehlt der Zeitpunkt "
                                       "(Berliner Zeit, etwa 2026-07-01T08:00)"));
                value = QString::fromLocal8Bit(argv[++i]);
            }
            BerlinTime at = parseBerlinTime(value);
            if (!at.at) return wrong(std::move(at.complaint));
            line.at = at.at;
            continue;
        }
        if (arg == QLatin1String("--screen")) {
            if (i + 1 >= argc || argv[i + 1][0] == '-')
                return wrong(QStringLiteral("nach --screen fehlt der Name eines Bildschirms"));
            line.screen = QString::fromLocal8Bit(argv[++i]);
            continue;
        }
        if (!arg.startsWith(QLatin1Char('-')) || arg == QLatin1String("-") ||
            arg == QLatin1String("--"))
            return wrong(QStringLiteral("unerwartetes Argument ") + inQuotes(arg));
        const QString word = arg.mid(arg.startsWith(QLatin1String("--")) ? 2 : 1);
        // Qt itself reads "-style=NAME" and "-stylesheet=FILE" as well.
        const QString name = word.section(QLatin1Char('='), 0, 0);
        const QtOption* qt = findQtOption(name);
        if (!qt || (word.contains(QLatin1Char('=')) && name != QLatin1String("style") &&
                    name != QLatin1String("stylesheet")))
            return wrong(QStringLiteral("unbekannte Option ") + inQuotes(arg));
        if (!qt->takesValue || word.contains(QLatin1Char('='))) continue;
        if (i + 1 >= argc)
            return wrong(QStringLiteral("nach ") + arg + QStringLiteral(" fehlt der Wert"));
        const QString value = QString::fromLocal8Bit(argv[++i]);
        if (name == QLatin1String("platform")) line.platform = value;
        if (name == QLatin1String("display")) line.display = value;
    }
    return line;
}

QString helpText()
{
    return QStringLiteral(
        "Aufruf: klingelwerk [OPTION …]\n"
        "Klingelwerk zeigt als Schuluhr die amtliche Zeit, die laufende Stunde oder Pause,\n"
        "die Zeit bis zum nächsten Klingeln und die Ferien. Läuft es schon, holt ein\n"
        "weiterer Start nur das laufende Fenster nach vorn.\n"
        "\n"
        "Optionen:\n"
        "  --fullscreen   im Vollbild starten (F11 und Esc verlassen es)\n"
        "  --screen NAME  das Fenster auf den Bildschirm NAME legen: den Anschluss\n"
        "                 (etwa HDMI-1), die Nummer in der Anordnung von links (2),\n"
        "                 extern (der erste, der nicht der Hauptbildschirm ist) oder\n"
        "                 das Modell; kommt er erst später dazu, wechselt das Fenster\n"
        "  --list-screens die Bildschirme mit allen Namen zeigen, die --screen kennt\n"
        "  --at ZEITPUNKT Vorschau: ab ZEITPUNKT (Berliner Zeit, etwa 2026-07-01T08:00\n"
        "                 oder 2026-07-01T08:00:30) weiterlaufen, um einen Tag des\n"
        "                 Plans vorab zu sehen; die Uhr zeigt „VORSCHAU“ und gleicht\n"
        "                 sich nie mit der amtlichen Zeit ab\n"
        "  -h, --help     diese Hilfe zeigen\n"
        "  -V, --version  die Version zeigen\n"
        "Die allgemeinen Qt-Optionen gelten auch, etwa -platform NAME, -display NAME\n"
        "und -style NAME.\n"
        "\n"
        "Klingelwerk braucht eine grafische Anzeige: X11 (DISPLAY) oder Wayland\n"
        "(WAYLAND_DISPLAY). Unter Wayland kann sich das Fenster nicht selbst anheften;\n"
        "skaliert der Desktop, läuft es dort trotzdem unter Wayland (scharfe Schrift),\n"
        "bis es mit -platform xcb gestartet und angeheftet wird.\n"
        "\n"
        "Exit-Status: 0 beendet oder an das laufende Fenster übergeben, 1 Start\n"
        "gescheitert, 2 falscher Aufruf.\n");
}

QString versionText()
{
    return QStringLiteral("klingelwerk ") + QString::fromLatin1(buildconfig::version) +
           QLatin1Char('\n');
}

QString usageLine(const QString& complaint)
{
    return QStringLiteral("Aufruf: klingelwerk [OPTION …] – ") + complaint +
           QStringLiteral(" (Hilfe: klingelwerk --help)\n");
}
