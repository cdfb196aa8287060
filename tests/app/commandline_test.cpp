// SPDX-License-Identifier: GPL-3.0-or-later
#include "commandline.h"

#include <chrono>
#include <optional>
#include <vector>

#include <QStringList>

#include <gtest/gtest.h>

#include "displaycheck.h"

namespace {

using Action = CommandLine::Action;

// Puts the program's name in front, as argv[0], so the rows list only what a user would type.
// {"--help"} thus arrives with a count of 2, and no arguments with a count of 1.
CommandLine parse(std::vector<const char*> args)
{
    args.insert(args.begin(), "klingelwerk");
    return parseCommandLine(static_cast<int>(args.size()), args.data());
}

// One command line with the action it must lead to. The complaint is matched as a part, so the
// wording around it may change without touching the table.
struct LineCase {
    const char* name;
    std::vector<const char*> args;
    Action action;
    const char* complaint;  // part of it; empty for none
    // The platform noted from the line; empty when none was given, and also when the line was
    // refused.
    const char* platform;
};

TEST(CommandLine, Table)
{
    // The rows fix three rules: help wins even when an unknown option follows it; Qt's own options
    // pass through, with one dash or two, and take their value as the next word; and a word that
    // starts with a dash is not taken as the name of a screen. "-platform=xcb" is refused although
    // "-style=fusion" passes, since the platform is only read as two words.
    const std::vector<LineCase> cases = {
        {"no arguments: run", {}, Action::run, "", ""},
        {"help, long", {"--help"}, Action::help, "", ""},
        {"help, short, wins over what follows", {"-h", "--bogus"}, Action::help, "", ""},
        {"version", {"--version"}, Action::version, "", ""},
        {"version, short", {"-V"}, Action::version, "", ""},
        {"unknown option", {"--bogus"}, Action::wrong, "unbekannte Option „--bogus“", ""},
        {"a file name is no option",
         {"calendar.json"},
         Action::wrong,
         "unerwartetes Argument „calendar.json“",
         ""},
        {"Qt's platform option passes, and is noted",
         {"-platform", "offscreen"},
         Action::run,
         "",
         "offscreen"},
        {"Qt's options with two dashes too",
         {"--platform", "xcb", "--reverse"},
         Action::run,
         "",
         "xcb"},
        {"a session manager's restart", {"-session", "10abc_1"}, Action::run, "", ""},
        {"style with an equals sign", {"-style=fusion"}, Action::run, "", ""},
        {"platform with an equals sign is not Qt's",
         {"-platform=xcb"},
         Action::wrong,
         "unbekannte Option",
         ""},
        {"full screen", {"--fullscreen"}, Action::run, "", ""},
        {"a screen by name", {"--screen", "HDMI-1", "--fullscreen"}, Action::run, "", ""},
        {"a screen with an equals sign", {"--screen=DP-2"}, Action::run, "", ""},
        {"screen without a name", {"--screen"}, Action::wrong, "nach --screen fehlt der Name", ""},
        {"screen followed by an option",
         {"--screen", "--fullscreen"},
         Action::wrong,
         "nach --screen fehlt der Name",
         ""},
        {"value missing at the end",
         {"-platform"},
         Action::wrong,
         "nach -platform fehlt der Wert",
         ""},
    };
    for (const LineCase& c : cases) {
        SCOPED_TRACE(c.name);
        const CommandLine line = parse(c.args);
        EXPECT_EQ(line.action, c.action);
        // Decoded from UTF-8 first, because the complaints carry German quotation marks.
        EXPECT_TRUE(line.complaint.contains(QString::fromUtf8(c.complaint)))
            << line.complaint.toStdString();
        // An empty part is contained in any text, so rows without a complaint need this second
        // check to fail on an unexpected one.
        if (c.complaint[0] == '\0') {
            EXPECT_TRUE(line.complaint.isEmpty());
        }
        EXPECT_EQ(line.platform.toStdString(), c.platform);
    }
}

// The same parser, looked at for the window's options only: full screen and the screen's name, in
// both spellings and in any order.
TEST(CommandLine, WindowOptions)
{
    struct WindowCase {
        const char* name;
        std::vector<const char*> args;
        bool fullScreen;
        // The name as typed; empty when no screen was asked for.
        const char* screen;
    };
    // A later --screen replaces an earlier one, whichever spelling each uses: "--screen=A --screen
    // B" gives B. A number and a name with a dash inside it stay plain text here; whether such a
    // screen exists is not the parser's question.
    const std::vector<WindowCase> cases = {
        {"none", {}, false, ""},
        {"full screen", {"--fullscreen"}, true, ""},
        {"screen as two words", {"--screen", "HDMI-1"}, false, "HDMI-1"},
        {"screen with =", {"--screen=DP-2"}, false, "DP-2"},
        {"both, any order", {"--screen", "HDMI-1", "--fullscreen"}, true, "HDMI-1"},
        {"the last screen counts", {"--screen=A", "--screen", "B"}, false, "B"},
        {"beside Qt's options", {"-platform", "offscreen", "--fullscreen"}, true, ""},
        {"a number", {"--screen", "2"}, false, "2"},
        {"a model in one word", {"--screen=EB-X41"}, false, "EB-X41"},
    };
    for (const WindowCase& c : cases) {
        SCOPED_TRACE(c.name);
        const CommandLine line = parse(c.args);
        // Each of these lines is valid, so a screen's name that got refused would show here and
        // not only as an empty name below.
        EXPECT_EQ(line.action, Action::run);
        EXPECT_EQ(line.fullScreen, c.fullScreen);
        EXPECT_EQ(line.screen.toStdString(), c.screen);
    }
}

// A Berlin wall time in UTC.
Instant utc(std::chrono::year_month_day day, int hour, int minute, int second = 0)
{
    // Adds the parts up without any zone conversion: the caller passes hours already in UTC. 08:00
    // in Berlin's summer is written as 6, 0 and 11:00 in winter as 10, 0.
    return std::chrono::sys_days{day} + std::chrono::hours(hour) + std::chrono::minutes(minute) +
           std::chrono::seconds(second);
}

TEST(CommandLine, PreviewInstant)
{
    using namespace std::chrono;
    // A value for --at with either the instant it means or a part of the complaint about it, never
    // both.
    struct AtCase {
        const char* name;
        std::vector<const char*> args;
        std::optional<Instant> at;
        const char* complaint;  // part of it; empty for none
    };
    // Berlin is two hours ahead of UTC in summer and one in winter. On 2026-03-29 the clock jumps
    // from 02:00 to 03:00, so 01:59:59 (00:59:59 UTC) and 03:00 (01:00 UTC) are one second apart
    // and 02:30 does not exist. On 2026-10-25 the hour from 02:00 to 03:00 runs twice: 02:15 is
    // both 00:15 and 01:15 UTC and is refused as ambiguous, while 03:00 is again a single instant,
    // 02:00 UTC.
    const std::vector<AtCase> cases = {
        {"none", {}, std::nullopt, ""},
        {"summer, without seconds", {"--at", "2026-07-01T08:00"}, utc(2026y / 7 / 1, 6, 0), ""},
        {"with seconds and =", {"--at=2026-07-01T08:00:30"}, utc(2026y / 7 / 1, 6, 0, 30), ""},
        {"winter", {"--at", "2026-03-10T11:00", "--fullscreen"}, utc(2026y / 3 / 10, 10, 0), ""},
        {"midnight", {"--at", "2026-12-31T23:59:59"}, utc(2026y / 12 / 31, 22, 59, 59), ""},
        {"just before the spring gap",
         {"--at", "2026-03-29T01:59:59"},
         utc(2026y / 3 / 29, 0, 59, 59),
         ""},
        {"just after the spring gap", {"--at", "2026-03-29T03:00"}, utc(2026y / 3 / 29, 1, 0), ""},
        {"after the autumn repeat", {"--at", "2026-10-25T03:00"}, utc(2026y / 10 / 25, 2, 0), ""},
        {"no value", {"--at"}, std::nullopt, "nach --at fehlt der Zeitpunkt"},
        {"an option for a value",
         {"--at", "--fullscreen"},
         std::nullopt,
         "nach --at fehlt der Zeitpunkt"},
        {"empty after =", {"--at="}, std::nullopt, "„“ ist kein Zeitpunkt wie 2026-07-01T08:00"},
        {"a date alone", {"--at", "2026-07-01"}, std::nullopt, "„2026-07-01“ ist kein Zeitpunkt"},
        {"a space for the T", {"--at", "2026-07-01 08:00"}, std::nullopt, "ist kein Zeitpunkt"},
        {"a day that is not",
         {"--at", "2026-02-30T08:00"},
         std::nullopt,
         "kein gültiger Zeitpunkt"},
        {"hour 24", {"--at", "2026-07-01T24:00"}, std::nullopt, "kein gültiger Zeitpunkt"},
        {"the spring gap",
         {"--at", "2026-03-29T02:30"},
         std::nullopt,
         "den Zeitpunkt „2026-03-29T02:30“ gibt es in Berlin nicht"},
        {"the autumn repeat",
         {"--at=2026-10-25T02:15"},
         std::nullopt,
         "den Zeitpunkt „2026-10-25T02:15“ gibt es in Berlin zweimal"},
    };
    for (const AtCase& c : cases) {
        SCOPED_TRACE(c.name);
        const CommandLine line = parse(c.args);
        // The expected action follows from the row: a complaint means the line is wrong, none
        // means the program runs.
        EXPECT_EQ(line.action, c.complaint[0] ? Action::wrong : Action::run);
        EXPECT_TRUE(line.complaint.contains(QString::fromUtf8(c.complaint)))
            << line.complaint.toStdString();
        // Compares the optionals, so a refused value must leave the instant empty and not at some
        // half-read time.
        EXPECT_EQ(line.at, c.at);
    }
    // The help has to name the option and the word that marks the preview, „VORSCHAU“.
    EXPECT_TRUE(helpText().contains(QStringLiteral("--at ZEITPUNKT")));
    EXPECT_TRUE(helpText().contains(QStringLiteral("„VORSCHAU“")));
}

TEST(CommandLine, HelpAndVersionTexts)
{
    EXPECT_TRUE(helpText().startsWith(QStringLiteral("Aufruf: klingelwerk")));
    EXPECT_TRUE(helpText().contains(QStringLiteral("--version")));
    // The version comes from the build as a string literal, so the test needs no change for a new
    // one. The text ends its own line.
    EXPECT_EQ(versionText(), QStringLiteral("klingelwerk ") + QStringLiteral(KLINGELWERK_VERSION) +
                                 QLatin1Char('\n'));
    // The line about a wrong option closes by pointing to --help and brings its own line break.
    EXPECT_TRUE(
        usageLine(QStringLiteral("unbekannte Option „-x“")).endsWith(QLatin1String("--help)\n")));
}

// The environment of a row: -platform or QT_QPA_PLATFORM, DISPLAY,
// WAYLAND_DISPLAY, and whether XDG_RUNTIME_DIR is set.
struct Env {
    // Empty strings stand for variables that are not set.
    const char* platform;
    const char* display;
    const char* wayland;
    bool runtime;
};
// Turns a row into what chooseDisplay() takes. Whether the window is pinned is left at its
// default; the test that needs it sets it afterwards.
DisplaySetting setting(const Env& e)
{
    DisplaySetting s;
    s.platform = QString::fromUtf8(e.platform);
    s.display = QString::fromUtf8(e.display);
    s.waylandDisplay = QString::fromUtf8(e.wayland);
    // Without it the folder stays an empty string, and a Wayland socket named only by its file
    // name has no place to be looked for.
    if (e.runtime) s.runtimeDir = QStringLiteral("/run/user/1000");
    return s;
}

// One environment, what the two servers would answer, and the choice expected from both. A choice
// has a platform to set, a problem to report, or neither, when the user's own platform is kept.
struct DisplayCase {
    const char* name;
    Env env;
    // Whether the probe for the X server succeeds; it counts only where the environment leads to
    // asking at all.
    bool xAnswers;
    bool waylandAnswers;
    const char* platform;  // what QT_QPA_PLATFORM is set to; empty: left alone
    const char* problem;   // part of the message; empty: none
};

// The probes answer as the row says; the Wayland one also checks where it
// was sent.
TEST(DisplayCheck, Table)
{
    const QString run = QStringLiteral("/run/user/1000");
    // With no platform given, X11 is taken first if it answers, also beside Wayland; Wayland
    // follows if X11 is missing or silent, and with both silent both are named. With a platform
    // given, the choice stays empty and only the problem is judged: one usable entry of a list is
    // enough, "offscreen" needs no server, and a list of nothing but separators counts as empty.
    const std::vector<DisplayCase> cases = {
        {"nothing set",
         {"", "", "", false},
         true,
         true,
         "",
         "weder DISPLAY (X11) noch WAYLAND_DISPLAY"},
        {"X11", {"", ":0", "", false}, true, false, "xcb", ""},
        {"X11 that does not answer",
         {"", ":7", "", false},
         false,
         false,
         "",
         "der X-Server „:7“ (DISPLAY) antwortet nicht"},
        {"XWayland gone: Wayland", {"", ":0", "wayland-0", true}, false, true, "wayland", ""},
        {"neither answers: both said",
         {"", ":0", "wayland-0", true},
         false,
         false,
         "",
         "„:0“ (DISPLAY) antwortet nicht; der Wayland-Compositor „wayland-0“"},
        {"Wayland with XWayland: X11, for pinning",
         {"", ":0", "wayland-0", true},
         true,
         true,
         "xcb",
         ""},
        {"pure Wayland", {"", "", "wayland-0", true}, false, true, "wayland", ""},
        {"Wayland that does not answer",
         {"", "", "wayland-1", true},
         false,
         false,
         "",
         "der Wayland-Compositor „wayland-1“ (WAYLAND_DISPLAY) antwortet nicht"},
        {"Wayland without a runtime folder",
         {"", "", "wayland-0", false},
         false,
         true,
         "",
         "XDG_RUNTIME_DIR ist nicht gesetzt"},
        {"the user's platform stays: offscreen needs no display",
         {"offscreen", "", "", false},
         false,
         false,
         "",
         ""},
        {"the user's xcb without DISPLAY",
         {"xcb", "", "", false},
         false,
         false,
         "",
         "für die Qt-Plattform „xcb“: DISPLAY ist nicht gesetzt"},
        {"a list: the second entry answers", {"wayland;xcb", ":0", "", true}, true, false, "", ""},
        {"a list where none answers",
         {"wayland;xcb", "", "", true},
         false,
         false,
         "",
         "antwortet nicht; DISPLAY ist nicht gesetzt"},
        {"an empty list", {";", "", "", false}, false, false, "", "der Wert ist leer"},
    };
    for (const DisplayCase& c : cases) {
        SCOPED_TRACE(c.name);
        // The probes stand in for real connections, so no display is needed. They hold the row by
        // reference, which is fine as they live no longer than this turn of the loop. No scale
        // probe is given here, and the row with both servers expects X11.
        DisplayProbe probe{[&c](const QString&) { return c.xAnswers; },
                           [&c, &run](const QString& path) {
                               // The socket must be looked for inside the runtime folder. The row
                               // without such a folder says that Wayland answers and still expects
                               // a problem, so an answer alone must not be enough.
                               EXPECT_TRUE(path.startsWith(run)) << path.toStdString();
                               return c.waylandAnswers;
                           }};
        const DisplayChoice choice = chooseDisplay(setting(c.env), probe);
        // Empty means that QT_QPA_PLATFORM is left as it is, which holds both for a problem and
        // for a platform the user chose.
        EXPECT_EQ(choice.platform.toStdString(), c.platform);
        EXPECT_TRUE(choice.problem.contains(QString::fromUtf8(c.problem)))
            << choice.problem.toStdString();
        // As above, an empty part proves nothing by itself, so a message nobody expects is caught
        // here.
        if (c.problem[0] == '\0') {
            EXPECT_TRUE(choice.problem.isEmpty()) << choice.problem.toStdString();
        }
    }
}

// On a Wayland session with Xwayland: whether the compositor scales decides,
// and the pin keeps X11, which alone can pin.
TEST(DisplayCheck, ScaledWaylandIsChosenForSharpText)
{
    // Both servers answer in every row; only the scale and the pin differ, so they alone explain
    // the choice.
    struct Case {
        const char* name;
        int scale;  // what the compositor tells; 0: nothing
        bool pinned;
        const char* platform;
        // True only where Wayland was preferred for its scaling, so that the caller can tell this
        // choice from one made because X11 was missing.
        bool forSharpness;
    };
    // Wayland is taken at scale 2 without a pin and in no other row. A scale of 0 means that
    // nothing is known and counts like 1, not like a scaled screen.
    const std::vector<Case> cases = {
        {"at 1×: Xwayland, as before", 1, false, "xcb", false},
        {"at 200 % (and 125 %, rounded up): Wayland", 2, false, "wayland", true},
        {"scaled but pinned: Xwayland", 2, true, "xcb", false},
        {"the compositor does not tell: Xwayland", 0, false, "xcb", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The same environment as the row "Wayland with XWayland" of the table above, which gives
        // X11 as long as no scale is known.
        DisplaySetting s = setting({"", ":0", "wayland-0", true});
        s.pinned = c.pinned;
        // Records where the scale probe was sent; the answer alone would not show a wrong path.
        QStringList asked;
        const DisplayProbe probe{[](const QString&) { return true; },
                                 [](const QString&) { return true; },
                                 [&c, &asked](const QString& path) {
                                     asked.append(path);
                                     return c.scale;
                                 }};
        const DisplayChoice choice = chooseDisplay(s, probe);
        EXPECT_EQ(choice.platform.toStdString(), c.platform);
        EXPECT_EQ(choice.forSharpness, c.forSharpness);
        EXPECT_TRUE(choice.problem.isEmpty());
        // Without a pin the compositor is asked exactly once, at its socket: runtime folder plus
        // display name. For a pinned window the answer cannot matter, so whether it is asked is
        // left open.
        if (!c.pinned) {
            EXPECT_EQ(asked, QStringList{"/run/user/1000/wayland-0"});
        }
    }
    // A platform the user chose is not second-guessed.
    DisplaySetting chosen = setting({"xcb", ":0", "wayland-0", true});
    // These probes would give "wayland" in the table above: both servers answer and the scale is
    // 2. With "xcb" chosen by the user the result must stay empty, that is, nothing is overridden.
    const DisplayProbe scaled{[](const QString&) { return true; },
                              [](const QString&) { return true; },
                              [](const QString&) { return 2; }};
    EXPECT_EQ(chooseDisplay(chosen, scaled).platform, QString());
}

}  // namespace
