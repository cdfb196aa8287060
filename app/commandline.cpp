// SPDX-License-Identifier: GPL-3.0-or-later
#include "commandline.h"

#include <array>

#include <klingelwerk/buildconfig.h>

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

QString inQuotes(const QString& text)
{
    return QStringLiteral("„") + text + QStringLiteral("“");
}

}  // namespace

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
        if (arg.startsWith(QLatin1String("--screen="))) {
            line.screen = arg.mid(9);
            if (line.screen.isEmpty())
                return wrong(QStringLiteral("nach --screen= fehlt der Name eines Bildschirms"));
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
        "  --screen NAME  das Fenster auf den Bildschirm NAME legen (etwa HDMI-1)\n"
        "  -h, --help     diese Hilfe zeigen\n"
        "  -V, --version  die Version zeigen\n"
        "Die allgemeinen Qt-Optionen gelten auch, etwa -platform NAME, -display NAME\n"
        "und -style NAME.\n"
        "\n"
        "Klingelwerk braucht eine grafische Anzeige: X11 (DISPLAY) oder Wayland\n"
        "(WAYLAND_DISPLAY). Unter Wayland kann sich das Fenster nicht selbst anheften.\n"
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
