// SPDX-License-Identifier: GPL-3.0-or-later
#include "activation.h"

#include <xcb/xcb.h>

#include <algorithm>
#include <cstring>
#include <memory>

#include <QtGui/qguiapplication_platform.h>
#include <QGuiApplication>
#include <QWidget>
#include <QWindow>

namespace {

QByteArray checkedEnvironment(const char* name)
{
    const QByteArray value = qgetenv(name);
    return validActivationValue(value) ? value : QByteArray();
}

xcb_atom_t atom(xcb_connection_t* connection, const char* name)
{
    const xcb_intern_atom_cookie_t cookie =
        xcb_intern_atom(connection, 0, static_cast<std::uint16_t>(std::strlen(name)), name);
    const std::unique_ptr<xcb_intern_atom_reply_t, decltype(&std::free)> reply(
        xcb_intern_atom_reply(connection, cookie, nullptr), &std::free);
    return reply ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
}

// Where the window manager reads the window's user time: the window that
// _NET_WM_USER_TIME_WINDOW names (Qt makes one where the manager knows it),
// else the window itself.
xcb_window_t userTimeWindow(xcb_connection_t* connection, xcb_window_t window)
{
    const xcb_get_property_cookie_t cookie = xcb_get_property(
        connection, 0, window, atom(connection, "_NET_WM_USER_TIME_WINDOW"), XCB_ATOM_WINDOW, 0, 1);
    const std::unique_ptr<xcb_get_property_reply_t, decltype(&std::free)> reply(
        xcb_get_property_reply(connection, cookie, nullptr), &std::free);
    if (reply && reply->type == XCB_ATOM_WINDOW && reply->format == 32 &&
        xcb_get_property_value_length(reply.get()) == 4) {
        xcb_window_t found = XCB_WINDOW_NONE;
        std::memcpy(&found, xcb_get_property_value(reply.get()), sizeof found);
        if (found != XCB_WINDOW_NONE) return found;
    }
    return window;
}

xcb_window_t rootOf(xcb_connection_t* connection, xcb_window_t window)
{
    const std::unique_ptr<xcb_query_tree_reply_t, decltype(&std::free)> tree(
        xcb_query_tree_reply(connection, xcb_query_tree(connection, window), nullptr), &std::free);
    return tree ? tree->root : xcb_window_t{XCB_WINDOW_NONE};
}

// Where a broadcast goes: `root` is the window it is sent on, `sender` the
// window named in its pieces. Both are window ids; the names keep them apart.
struct Broadcast {
    xcb_window_t root;
    xcb_window_t sender;
};

// The startup-notification message "remove: ID=…", which ends the launcher's
// feedback: broadcast on the root window in pieces of 20 bytes, the first of
// type _NET_STARTUP_INFO_BEGIN, the terminating zero included. The sender
// tells the pieces of this message from those of others sent at the same time.
void sendStartupRemove(xcb_connection_t* connection, Broadcast to, const QByteArray& startupId)
{
    const QByteArray message = QByteArrayLiteral("remove: ID=") + startupId;
    const xcb_atom_t begin = atom(connection, "_NET_STARTUP_INFO_BEGIN");
    const xcb_atom_t more = atom(connection, "_NET_STARTUP_INFO");
    const qsizetype length = message.size() + 1;
    for (qsizetype sent = 0; sent < length; sent += 20) {
        xcb_client_message_event_t event{};
        event.response_type = XCB_CLIENT_MESSAGE;
        event.format = 8;
        event.window = to.sender;
        event.type = sent == 0 ? begin : more;
        // The rest of the last piece stays zero.
        const qsizetype piece = std::min<qsizetype>(20, message.size() - sent);
        if (piece > 0) std::memcpy(event.data.data8, message.constData() + sent, piece);
        xcb_send_event(connection, 0, to.root, XCB_EVENT_MASK_PROPERTY_CHANGE,
                       reinterpret_cast<const char*>(&event));
    }
}

// Returns false when the window manager should rather be asked by Qt: no X
// connection or window, or no launch time to ask with.
bool activateOnX11(QWidget* window, const QByteArray& startupId)
{
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    xcb_connection_t* connection = x11 ? x11->connection() : nullptr;
    if (!connection || !window->windowHandle()) return false;
    const auto id = static_cast<xcb_window_t>(window->winId());
    const xcb_window_t root = rootOf(connection, id);
    if (root == XCB_WINDOW_NONE) return false;

    // The window belongs to this launch now: a window manager that tracks
    // startup sequences takes the launch's time from it.
    xcb_change_property(connection, XCB_PROP_MODE_REPLACE, id, atom(connection, "_NET_STARTUP_ID"),
                        atom(connection, "UTF8_STRING"), 8,
                        static_cast<std::uint32_t>(startupId.size()), startupId.constData());
    const std::optional<std::uint32_t> time = startupTime(startupId);
    if (time) {
        xcb_change_property(connection, XCB_PROP_MODE_REPLACE, userTimeWindow(connection, id),
                            atom(connection, "_NET_WM_USER_TIME"), XCB_ATOM_CARDINAL, 32, 1,
                            &*time);
        // Source 1: an application's request, which the window manager
        // grants when its time is later than the focused window's last use.
        xcb_client_message_event_t event{};
        event.response_type = XCB_CLIENT_MESSAGE;
        event.format = 32;
        event.window = id;
        event.type = atom(connection, "_NET_ACTIVE_WINDOW");
        event.data.data32[0] = 1;
        event.data.data32[1] = *time;
        event.data.data32[2] = XCB_WINDOW_NONE;
        xcb_send_event(connection, 0, root,
                       XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY | XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT,
                       reinterpret_cast<const char*>(&event));
    }
    sendStartupRemove(connection, {.root = root, .sender = id}, startupId);
    xcb_flush(connection);
    return time.has_value();
}

}  // namespace

LaunchActivation LaunchActivation::fromEnvironment()
{
    return {checkedEnvironment("DESKTOP_STARTUP_ID"), checkedEnvironment("XDG_ACTIVATION_TOKEN")};
}

bool validActivationValue(const QByteArray& value)
{
    if (value.isEmpty() || value.size() > maxActivationValue) return false;
    return std::all_of(value.begin(), value.end(),
                       [](char c) { return c > ' ' && c < 0x7f && c != '"' && c != '\\'; });
}

std::optional<std::uint32_t> startupTime(const QByteArray& startupId)
{
    const qsizetype at = startupId.lastIndexOf("_TIME");
    if (at < 0) return std::nullopt;
    const QByteArray digits = startupId.mid(at + 5);
    if (digits.isEmpty() ||
        !std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return std::nullopt;
    bool ok = false;
    const qulonglong time = digits.toULongLong(&ok);
    // X server times are 32 bits; 0 is CurrentTime, which proves nothing.
    if (!ok || time == 0 || time > 0xffffffffULL) return std::nullopt;
    return static_cast<std::uint32_t>(time);
}

void activateWithLaunch(QWidget* window, const LaunchActivation& launch)
{
    const QString platform = QGuiApplication::platformName();
    if (platform == QLatin1String("xcb") && !launch.startupId.isEmpty()) {
        // Qt's own request would carry the time of the last event this
        // process saw, older than the other window's use: refused.
        if (activateOnX11(window, launch.startupId)) return;
    } else if (platform.startsWith(QLatin1String("wayland")) && !launch.empty()) {
        // Qt's xdg-activation takes the token from here once, at the next
        // activation request. A launcher without xdg-activation of its own
        // passes the startup id, which GNOME accepts as a token.
        qputenv("XDG_ACTIVATION_TOKEN",
                launch.activationToken.isEmpty() ? launch.startupId : launch.activationToken);
    }
    window->activateWindow();
}
