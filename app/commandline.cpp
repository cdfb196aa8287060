// SPDX-License-Identifier: GPL-3.0-or-later
#include "commandline.h"

#include <array>
#include <chrono>
#include <memory>
#include <set>
#include <utility>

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
    // Without dashes; readQtOption() strips them before it looks the name up.
    const char* name;
    // Whether the next argument belongs to the option. If this were wrong, the value would be read
    // as an argument of its own and refused.
    bool takesValue;
};
// The size has to match the entries: with fewer, the array would end in entries whose name is
// null, which findQtOption() would go on to compare.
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

// Matches the whole name, case included. The result points into the constant table, so it stays
// valid and nobody frees it; null means Qt's list has no such option.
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
    // The false says that `at` is UTC, not local time. ICU returns the standard offset and the
    // daylight saving part apart: in summer 3,600,000 ms each, 7,200,000 together.
    zone.getOffset(static_cast<UDate>(at), false, raw, dst, status);
    return std::int64_t(raw) + dst;
}

// The arguments, one after the other. Each reader looks at the current one
// and leaves it to the next reader or takes it, with the value that follows
// where it has one; a wrong one ends the reading.
class ArgumentReader {
public:
    // Keeps the pointer to the arguments without copying them, so they must outlive the reader.
    ArgumentReader(int argc, const char* const* argv) : argc_(argc), argv_(argv) {}
    CommandLine read();

private:
    enum class Step {
        notMine,  // for the next reader
        next,     // taken: on to the next argument
        done,     // the line is read (help, version or a wrong call)
    };
    using Reader = Step (ArgumentReader::*)(const QString&);

    Step readAction(const QString& arg);
    Step readSwitch(const QString& arg);
    Step readScreen(const QString& arg);
    Step readAt(const QString& arg);
    Step readQtOption(const QString& arg);
    // Returns Step::done, so that a reader can end the whole reading with "return wrong(…)".
    Step wrong(QString complaint);
    // Whether a value follows: a next argument that is no option.
    bool optionValueFollows() const;
    // Only to be called when a next argument exists, as it does no check of its own.
    QString takeValue();

    int argc_;
    const char* const* argv_;
    // Starts behind the program's name in argv[0].
    int index_ = 1;
    // Filled in as the arguments are read, and returned as it stands when the reading ends.
    CommandLine line_;
};

CommandLine ArgumentReader::read()
{
    // In this order; the last takes whatever is left, as Qt's or as wrong.
    static constexpr Reader readers[] = {&ArgumentReader::readAction, &ArgumentReader::readSwitch,
                                         &ArgumentReader::readScreen, &ArgumentReader::readAt,
                                         &ArgumentReader::readQtOption};
    // takeValue() moves index_ as well, onto the value, so this step then goes on to the argument
    // after it. For "--screen 2 --fullscreen", index_ goes from 1 to 2 in the reader and to 3
    // here.
    for (; index_ < argc_; ++index_) {
        const QString arg = QString::fromLocal8Bit(argv_[index_]);
        for (const Reader reader : readers) {
            const Step step = (this->*reader)(arg);
            // What earlier arguments have set stays in the line: "--fullscreen --help" returns the
            // help action with fullScreen true.
            if (step == Step::done) return line_;
            if (step == Step::next) break;
        }
    }
    return line_;
}

ArgumentReader::Step ArgumentReader::wrong(QString complaint)
{
    line_.action = CommandLine::Action::wrong;
    // The first complaint is the one reported, since nothing is read after it.
    line_.complaint = std::move(complaint);
    return Step::done;
}

bool ArgumentReader::optionValueFollows() const
{
    // A value that begins with a dash counts as an option here. A screen with such a name can
    // still be given as "--screen=NAME".
    return index_ + 1 < argc_ && argv_[index_ + 1][0] != '-';
}

QString ArgumentReader::takeValue()
{
    return QString::fromLocal8Bit(argv_[++index_]);
}

// --help and --version answer at once, whatever else the line holds.
ArgumentReader::Step ArgumentReader::readAction(const QString& arg)
{
    if (arg == QLatin1String("--help") || arg == QLatin1String("-h")) {
        line_.action = CommandLine::Action::help;
        return Step::done;
    }
    if (arg == QLatin1String("--version") || arg == QLatin1String("-V")) {
        line_.action = CommandLine::Action::version;
        return Step::done;
    }
    return Step::notMine;
}

ArgumentReader::Step ArgumentReader::readSwitch(const QString& arg)
{
    if (arg == QLatin1String("--fullscreen")) {
        line_.fullScreen = true;
        return Step::next;
    }
    if (arg == QLatin1String("--list-screens")) {
        line_.listScreens = true;
        return Step::next;
    }
    return Step::notMine;
}

ArgumentReader::Step ArgumentReader::readScreen(const QString& arg)
{
    if (arg.startsWith(QLatin1String("--screen="))) {
        // 9 is the length of "--screen=". A later --screen replaces an earlier one.
        line_.screen = arg.mid(9);
        if (line_.screen.isEmpty())
            return wrong(QStringLiteral("nach --screen= fehlt der Name eines Bildschirms"));
        return Step::next;
    }
    if (arg != QLatin1String("--screen")) return Step::notMine;
    if (!optionValueFollows())
        return wrong(QStringLiteral("nach --screen fehlt der Name eines Bildschirms"));
    line_.screen = takeValue();
    return Step::next;
}

ArgumentReader::Step ArgumentReader::readAt(const QString& arg)
{
    const bool joined = arg.startsWith(QLatin1String("--at="));
    // Needs the exact word or the "=", so that something like "--atx" goes on to readQtOption()
    // and is refused there as unknown.
    if (!joined && arg != QLatin1String("--at")) return Step::notMine;
    if (!joined && !optionValueFollows())
        return wrong(
            QStringLiteral("nach --at fehlt der Zeitpunkt "
                           "(Berliner Zeit, etwa 2026-07-01T08:00)"));
    // 5 is the length of "--at=". Nothing after the "=" needs no check here: the empty text does
    // not fit the form and comes back with a complaint.
    BerlinTime at = parseBerlinTime(joined ? arg.mid(5) : takeValue());
    if (!at.at) return wrong(std::move(at.complaint));
    line_.at = at.at;
    return Step::next;
}

// Qt's own options pass; the program keeps the values it needs itself.
ArgumentReader::Step ArgumentReader::readQtOption(const QString& arg)
{
    // Words without a dash are refused, since the program takes no files or other operands; so are
    // the bare "-" and "--", which name no option.
    if (!arg.startsWith(QLatin1Char('-')) || arg == QLatin1String("-") ||
        arg == QLatin1String("--"))
        return wrong(QStringLiteral("unerwartetes Argument ") + inQuotes(arg));
    const QString word = arg.mid(arg.startsWith(QLatin1String("--")) ? 2 : 1);
    // Qt itself reads "-style=NAME" and "-stylesheet=FILE" as well.
    const QString name = word.section(QLatin1Char('='), 0, 0);
    const bool joined = word.contains(QLatin1Char('='));
    const QtOption* qt = findQtOption(name);
    // Only the two style options may carry their value after "=". "-platform=xcb" is refused
    // although "platform" is in the table, while "-platform xcb" passes.
    if (!qt || (joined && name != QLatin1String("style") && name != QLatin1String("stylesheet")))
        return wrong(QStringLiteral("unbekannte Option ") + inQuotes(arg));
    if (!qt->takesValue || joined) return Step::next;
    // Unlike optionValueFollows(), this accepts a value with a leading dash, as a geometry such as
    // "-0+0" has one.
    if (index_ + 1 >= argc_)
        return wrong(QStringLiteral("nach ") + arg + QStringLiteral(" fehlt der Wert"));
    const QString value = takeValue();
    if (name == QLatin1String("platform")) line_.platform = value;
    if (name == QLatin1String("display")) line_.display = value;
    return Step::next;
}

}  // namespace

// Gives either an instant or a complaint, never both. Times that Berlin's clocks skip or show
// twice are refused, not shifted or guessed.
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
    // The pattern checks digits only; this catches values such as 30 February or 24:00.
    if (!date.isValid() || !time.isValid())
        return {std::nullopt, inQuotes(text) + QStringLiteral(" ist kein gültiger Zeitpunkt")};

    // The wall time read as if it were UTC; each offset that Berlin has a day
    // before or after it is a candidate, and a candidate counts when Berlin
    // has that offset at the instant it gives. A day apart covers every clock
    // change, as no two lie within two days of each other.
    constexpr std::int64_t dayMs = 86'400'000;
    // Whole days since 1970 plus the time of day. 2026-07-01T08:00 gives 20,635 days and
    // 28,800,000 ms, so 1,782,892,800,000; less the summer offset of two hours, that is 06:00 UTC.
    const std::int64_t wall = (date.toJulianDay() - QDate(1970, 1, 1).toJulianDay()) * dayMs +
                              time.msecsSinceStartOfDay();
    const std::unique_ptr<icu::GregorianCalendar> cal = SchoolClock::berlinCalendar();
    // The zone belongs to the calendar, so `cal` has to live as long as this reference is used.
    const icu::TimeZone& zone = cal->getTimeZone();
    // A set, because on days away from a clock change both offsets are equal and must count as one
    // answer.
    std::set<std::int64_t> found;
    // Take 02:30, with the change at 01:00 UTC. In spring the candidates are 01:30 UTC, when
    // Berlin is already at +2 h, and 00:30 UTC, when it is still at +1 h: neither fits. In autumn
    // 00:30 UTC fits +2 h and 01:30 UTC fits +1 h, so both are kept.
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
    // Exactly one instant is left here, as none and two have returned above.
    return {Instant(std::chrono::milliseconds(*found.begin())), {}};
}

CommandLine parseCommandLine(int argc, const char* const* argv)
{
    return ArgumentReader(argc, argv).read();
}

QString helpText()
{
    // Written by hand, not made from the readers: an option added or changed there has to be
    // changed here too.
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
    // The complaint stands in the middle of the line, so complaints are written as fragments,
    // without a full stop or line break.
    return QStringLiteral("Aufruf: klingelwerk [OPTION …] – ") + complaint +
           QStringLiteral(" (Hilfe: klingelwerk --help)\n");
}
