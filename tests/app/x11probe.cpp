// SPDX-License-Identifier: GPL-3.0-or-later
// What the X11 window tests need to see and the shell tools do not show.
//   x11probe time    prints the X server's time now, as a launcher stamps a
//                    startup id ("…_TIME<time>") at the user's click
//   x11probe watch   prints each startup-notification message broadcast on
//                    the root window, one a line, until it is ended
//   x11probe icon-sizes WINDOW
//                    prints the sizes of the window's _NET_WM_ICON images
//                    ("16x16 32x32 …"), in the property's order
#include <xcb/xcb.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <string>

namespace {

template <typename T>
using Reply = std::unique_ptr<T, decltype(&std::free)>;

xcb_atom_t atom(xcb_connection_t* connection, const char* name)
{
    const Reply<xcb_intern_atom_reply_t> reply(
        xcb_intern_atom_reply(
            connection,
            xcb_intern_atom(connection, 0, static_cast<uint16_t>(std::strlen(name)), name),
            nullptr),
        &std::free);
    return reply ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
}

// A property change on a window of our own comes back with the server's time.
int printTime(xcb_connection_t* connection, xcb_screen_t* screen)
{
    const xcb_window_t window = xcb_generate_id(connection);
    const uint32_t mask = XCB_EVENT_MASK_PROPERTY_CHANGE;
    xcb_create_window(connection, XCB_COPY_FROM_PARENT, window, screen->root, 0, 0, 1, 1, 0,
                      XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT, XCB_CW_EVENT_MASK, &mask);
    xcb_change_property(connection, XCB_PROP_MODE_REPLACE, window, XCB_ATOM_WM_NAME,
                        XCB_ATOM_STRING, 8, 4, "time");
    xcb_flush(connection);
    while (xcb_generic_event_t* event = xcb_wait_for_event(connection)) {
        const Reply<xcb_generic_event_t> owned(event, &std::free);
        if ((event->response_type & 0x7f) == XCB_PROPERTY_NOTIFY) {
            std::printf("%u\n", reinterpret_cast<xcb_property_notify_event_t*>(event)->time);
            return 0;
        }
    }
    return 1;
}

int watch(xcb_connection_t* connection, xcb_screen_t* screen)
{
    const xcb_atom_t begin = atom(connection, "_NET_STARTUP_INFO_BEGIN");
    const xcb_atom_t more = atom(connection, "_NET_STARTUP_INFO");
    const uint32_t mask = XCB_EVENT_MASK_PROPERTY_CHANGE;
    xcb_change_window_attributes(connection, screen->root, XCB_CW_EVENT_MASK, &mask);
    xcb_flush(connection);
    std::printf("watching\n");
    std::fflush(stdout);
    // The pieces of each sender's message so far.
    std::map<xcb_window_t, std::string> pending;
    while (xcb_generic_event_t* event = xcb_wait_for_event(connection)) {
        const Reply<xcb_generic_event_t> owned(event, &std::free);
        if ((event->response_type & 0x7f) != XCB_CLIENT_MESSAGE) continue;
        const auto* message = reinterpret_cast<xcb_client_message_event_t*>(event);
        if (message->format != 8 || (message->type != begin && message->type != more)) continue;
        std::string& text = pending[message->window];
        if (message->type == begin) text.clear();
        const char* data = reinterpret_cast<const char*>(message->data.data8);
        const size_t length = strnlen(data, 20);
        text.append(data, length);
        if (length < 20) {
            std::printf("%s\n", text.c_str());
            std::fflush(stdout);
            pending.erase(message->window);
        }
    }
    return 0;
}

int printIconSizes(xcb_connection_t* connection, xcb_window_t window)
{
    // Width, height and width × height pixels, image after image; read in
    // slices, as the property of a large icon is long.
    const xcb_atom_t icon = atom(connection, "_NET_WM_ICON");
    std::string sizes;
    uint32_t offset = 0;
    for (;;) {
        const Reply<xcb_get_property_reply_t> head(
            xcb_get_property_reply(
                connection,
                xcb_get_property(connection, 0, window, icon, XCB_ATOM_CARDINAL, offset, 2),
                nullptr),
            &std::free);
        if (!head || head->format != 32 || xcb_get_property_value_length(head.get()) < 8) break;
        const auto* value = static_cast<const uint32_t*>(xcb_get_property_value(head.get()));
        const uint32_t width = value[0];
        const uint32_t height = value[1];
        if (width == 0 || height == 0) break;
        if (!sizes.empty()) sizes += ' ';
        sizes += std::to_string(width) + 'x' + std::to_string(height);
        offset += 2 + width * height;
        if (head->bytes_after <= (width * height) * 4) break;
    }
    std::printf("%s\n", sizes.c_str());
    return sizes.empty() ? 1 : 0;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 2 || argc > 3) {
        std::fprintf(stderr, "usage: x11probe time|watch|icon-sizes WINDOW\n");
        return 2;
    }
    xcb_connection_t* connection = xcb_connect(nullptr, nullptr);
    if (!connection || xcb_connection_has_error(connection)) {
        std::fprintf(stderr, "x11probe: no X server\n");
        return 1;
    }
    xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(connection)).data;
    const std::string command = argv[1];
    const int status =
        command == "time"    ? printTime(connection, screen)
        : command == "watch" ? watch(connection, screen)
        : command == "icon-sizes" && argc == 3
            ? printIconSizes(connection,
                             static_cast<xcb_window_t>(std::strtoul(argv[2], nullptr, 0)))
            : 2;
    xcb_disconnect(connection);
    return status;
}
