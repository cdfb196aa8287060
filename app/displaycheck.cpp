// SPDX-License-Identifier: GPL-3.0-or-later
#include "displaycheck.h"

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>
#include <xcb/xcb.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <QDir>
#include <QFile>
#include <QStringList>

#include "qtquoted.h"
#include "waylandoutputs.h"

namespace {

// Finds out whether a display can be reached before Qt starts, and words the failure in German
// when none can. The settings gathered from arguments and environment go to chooseDisplay, which
// passes its candidates or the user's platform entries to entryProblem; that in turn asks the
// probe functions, which connect and hang up again. What these checks cannot foresee is left to
// PlatformStartGuard, whose message handler replaces Qt's fatal error while the guard lives.
bool xAnswers(const QString& display)
{
    const QByteArray name = display.toLocal8Bit();
    xcb_connection_t* connection = xcb_connect(name.constData(), nullptr);
    // xcb_connect reports a failure through the object it returns, not by null, so the error state
    // decides. A failed connection still has to be freed with xcb_disconnect.
    const bool ok = connection && xcb_connection_has_error(connection) == 0;
    if (connection) xcb_disconnect(connection);
    return ok;
}

bool waylandAnswers(const QString& socketPath)
{
    const QByteArray path = QFile::encodeName(socketPath);
    sockaddr_un address{};
    // sun_path has a fixed size, and >= keeps a byte for the closing zero, which the zeroed
    // address supplies: of the 108 bytes on Linux, a path may use 107.
    if (path.isEmpty() || static_cast<size_t>(path.size()) >= sizeof address.sun_path) return false;
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, path.constData(), path.size());
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return false;
    // A socket file left behind without a listener refuses the connection, so this tells more than
    // the file's existence would.
    const bool ok = ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    ::close(fd);
    return ok;
}

int compositorScale(const QString& socketPath)
{
    const std::optional<QList<WaylandOutput>> outputs = waylandOutputs(socketPath);
    // No answer gives 0, and so does an empty list. chooseDisplay asks for more than 1, so neither
    // moves the choice to Wayland.
    if (!outputs) return 0;
    int largest = 0;
    for (const WaylandOutput& output : *outputs) largest = std::max(largest, output.scale);
    return largest;
}

// The Wayland socket's path, or empty where the setting names none.
QString waylandPath(const DisplaySetting& setting)
{
    // libwayland's own default when WAYLAND_DISPLAY is unset.
    const QString socket =
        setting.waylandDisplay.isEmpty() ? QStringLiteral("wayland-0") : setting.waylandDisplay;
    if (QDir::isAbsolutePath(socket)) return socket;
    return setting.runtimeDir.isEmpty() ? QString() : QDir(setting.runtimeDir).filePath(socket);
}

// Why one entry of a platform list ("xcb", "wayland:option", …) cannot start;
// empty when it can, as far as can be told before Qt tries.
QString entryProblem(const QString& entry, const DisplaySetting& setting, const DisplayProbe& probe)
{
    const QString name = entry.section(QLatin1Char(':'), 0, 0).trimmed();
    if (name == QLatin1String("xcb")) {
        if (setting.display.isEmpty()) return QStringLiteral("DISPLAY ist nicht gesetzt");
        if (!probe.x(setting.display))
            return QStringLiteral("der X-Server ") + inQuotes(setting.display) +
                   QStringLiteral(" (DISPLAY) antwortet nicht");
        return {};
    }
    // The prefix also takes in names such as wayland-egl, which need a compositor just the same.
    if (name.startsWith(QLatin1String("wayland"))) {
        // A connection handed down replaces the socket path, so there is nothing to probe.
        if (!setting.waylandSocket.isEmpty()) return {};
        // libwayland's own default when WAYLAND_DISPLAY is unset.
        const QString socket =
            setting.waylandDisplay.isEmpty() ? QStringLiteral("wayland-0") : setting.waylandDisplay;
        if (!QDir::isAbsolutePath(socket) && setting.runtimeDir.isEmpty())
            return QStringLiteral(
                "XDG_RUNTIME_DIR ist nicht gesetzt, dort liegt der Zugang zu Wayland");
        const QString path =
            QDir::isAbsolutePath(socket) ? socket : QDir(setting.runtimeDir).filePath(socket);
        if (!probe.wayland(path))
            return QStringLiteral("der Wayland-Compositor ") + inQuotes(socket) +
                   QStringLiteral(" (WAYLAND_DISPLAY) antwortet nicht");
        return {};
    }
    // Any other platform (offscreen, vnc, eglfs, …) needs no display of the
    // desktop; whether Qt has it shows when it starts.
    return {};
}

// Shared by the guard and the handler, which is a plain function and can carry no state of its
// own. There is room for one guard at a time.
QString fatalPlatform;  // the platform the guard speaks of
QtMessageHandler previousHandler = nullptr;

void onPlatformMessage(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    if (type == QtFatalMsg) {
        const QByteArray text =
            (QStringLiteral("klingelwerk: ") + platformFailure(fatalPlatform) + QLatin1Char('\n'))
                .toLocal8Bit();
        std::fwrite(text.constData(), 1, text.size(), stderr);
        // _Exit runs no destructors or exit handlers and need not flush streams, so the message is
        // flushed first.
        std::fflush(stderr);
        std::_Exit(1);  // instead of Qt's abort()
    }
    if (previousHandler) previousHandler(type, context, message);
}

}  // namespace

DisplaySetting DisplaySetting::current(const QString& platformArgument,
                                       const QString& displayArgument)
{
    DisplaySetting s;
    // An unset variable reads as an empty string, so the checks treat unset and empty alike. The
    // pin is not in the environment: it stays false until the caller sets it.
    s.platform =
        platformArgument.isEmpty() ? qEnvironmentVariable("QT_QPA_PLATFORM") : platformArgument;
    s.display = displayArgument.isEmpty() ? qEnvironmentVariable("DISPLAY") : displayArgument;
    s.waylandDisplay = qEnvironmentVariable("WAYLAND_DISPLAY");
    s.waylandSocket = qEnvironmentVariable("WAYLAND_SOCKET");
    s.runtimeDir = qEnvironmentVariable("XDG_RUNTIME_DIR");
    return s;
}

DisplayProbe DisplayProbe::real()
{
    return {xAnswers, waylandAnswers, compositorScale};
}

DisplayChoice chooseDisplay(const DisplaySetting& setting, const DisplayProbe& probe)
{
    DisplayChoice choice;
    QStringList problems;
    if (setting.platform.isEmpty()) {
        QStringList candidates;
        if (!setting.display.isEmpty()) candidates += QStringLiteral("xcb");
        if (!setting.waylandDisplay.isEmpty() || !setting.waylandSocket.isEmpty())
            candidates += QStringLiteral("wayland");
        if (candidates.isEmpty()) {
            choice.problem = QStringLiteral(
                "Keine grafische Anzeige gefunden: weder DISPLAY (X11) noch WAYLAND_DISPLAY "
                "(Wayland) ist gesetzt. Klingelwerk braucht eine Desktop-Sitzung.");
            return choice;
        }
        // X11 first; Wayland when the X server (XWayland) does not answer.
        // A connection handed down (WAYLAND_SOCKET) serves Qt alone.
        if (candidates.size() == 2 && !setting.pinned && probe.waylandScale &&
            setting.waylandSocket.isEmpty() &&
            entryProblem(candidates[1], setting, probe).isEmpty()) {
            // Reached only when both displays are set, the window is not pinned and the compositor
            // answers. Scales of 1 and 2 give 2 and choose Wayland; a result of 1 or 0 falls
            // through to the loop below, which tries X11 first.
            const QString path = waylandPath(setting);
            if (!path.isEmpty() && probe.waylandScale(path) > 1) {
                choice.platform = candidates[1];
                choice.forSharpness = true;
                return choice;
            }
        }
        // The first candidate that answers wins, and complaints gathered before it are dropped:
        // with a dead X server and a live compositor the result is wayland and an empty problem.
        // The complaints are joined only when every candidate fails.
        for (const QString& candidate : candidates) {
            const QString problem = entryProblem(candidate, setting, probe);
            if (problem.isEmpty()) {
                choice.platform = candidate;
                return choice;
            }
            problems += problem;
        }
        choice.problem = QStringLiteral("Keine nutzbare grafische Anzeige: ") +
                         problems.join(QStringLiteral("; ")) + QLatin1Char('.');
        return choice;
    }
    // Qt tries the entries of a list such as "wayland;xcb" in turn.
    for (const QString& entry : setting.platform.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        const QString problem = entryProblem(entry, setting, probe);
        // One usable entry is enough. The platform stays empty in the result, so the caller leaves
        // the user's whole list in force.
        if (problem.isEmpty()) return choice;
        problems += problem;
    }
    // A value such as ";" splits into no entries, so no complaint was gathered and the message
    // would end without a reason.
    if (problems.isEmpty()) problems += QStringLiteral("der Wert ist leer");
    choice.problem = QStringLiteral("Keine nutzbare grafische Anzeige für die Qt-Plattform ") +
                     inQuotes(setting.platform) + QStringLiteral(": ") +
                     problems.join(QStringLiteral("; ")) + QLatin1Char('.');
    return choice;
}

QString platformFailure(const QString& platform)
{
    QString text = QStringLiteral("Die Qt-Plattform ") + inQuotes(platform) +
                   QStringLiteral(" ließ sich nicht starten (QT_QPA_PLATFORM oder -platform).");
    // Searches the whole value, since it may be a list or carry options, as in "wayland;xcb".
    if (platform.contains(QLatin1String("wayland")))
        text += QStringLiteral(" Für Wayland braucht Klingelwerk das Debian-Paket qt6-wayland.");
    return text;
}

PlatformStartGuard::PlatformStartGuard(QString platform)
{
    // Set before the handler goes in, because the handler reads it when a fatal message comes.
    fatalPlatform = std::move(platform);
    previousHandler = qInstallMessageHandler(onPlatformMessage);
}

PlatformStartGuard::~PlatformStartGuard()
{
    // The earlier handler is put back before its pointer is cleared, so no message meets
    // onPlatformMessage with nothing to pass it on to.
    qInstallMessageHandler(previousHandler);
    previousHandler = nullptr;
}
