// SPDX-License-Identifier: GPL-3.0-or-later
#include "pinkeeper.h"

#include <cstdlib>
#include <cstring>
#include <memory>

#include <xcb/xcb.h>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QWidget>

namespace {

xcb_connection_t* connection()
{
    const auto* x11 =
        qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    return x11 ? x11->connection() : nullptr;
}

// Waits for the server's reply. The 0 lets the server create an atom it does not know yet, so
// XCB_ATOM_NONE comes back only when the request fails.
xcb_atom_t atom(xcb_connection_t* c, const char* name)
{
    const xcb_intern_atom_cookie_t cookie = xcb_intern_atom(c, 0, uint16_t(strlen(name)), name);
    const std::unique_ptr<xcb_intern_atom_reply_t, decltype(&std::free)> reply(
        xcb_intern_atom_reply(c, cookie, nullptr), &std::free);
    return reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
}

// EWMH: the client message that adds a state, sent by a normal application.
constexpr uint32_t netWmStateAdd = 1;
constexpr uint32_t sourceApplication = 1;

}  // namespace

// The keeper is a direct child of its window, so later calls find the same one and it is destroyed
// with the window.
PinKeeper* PinKeeper::of(QWidget* window)
{
    if (QGuiApplication::platformName() != QLatin1String("xcb") || !connection()) return nullptr;
    if (auto* keeper = window->findChild<PinKeeper*>(QString(), Qt::FindDirectChildrenOnly))
        return keeper;
    return new PinKeeper(window);
}

PinKeeper::PinKeeper(QWidget* window) : QObject(window), window_(window)
{
    xcb_connection_t* c = connection();
    stateAtom_ = atom(c, "_NET_WM_STATE");
    aboveAtom_ = atom(c, "_NET_WM_STATE_ABOVE");
    QCoreApplication::instance()->installNativeEventFilter(this);
}

PinKeeper::~PinKeeper()
{
    QCoreApplication::instance()->removeNativeEventFilter(this);
}

void PinKeeper::setWanted(bool pin)
{
    // Setting the same level again must not restart the grace time or refill the count of asks.
    if (pin == wanted_) return;
    wanted_ = pin;
    following_.setRemainingTime(followMs);
    asks_ = 0;
}

bool PinKeeper::nativeEventFilter(const QByteArray& eventType, void* message, qintptr*)
{
    if (eventType != "xcb_generic_event_t") return false;
    const auto* event = static_cast<const xcb_generic_event_t*>(message);
    // The top bit marks events sent by another client through SendEvent; it is masked off so that
    // the type still compares equal.
    if ((event->response_type & ~0x80) != XCB_PROPERTY_NOTIFY) return false;
    const auto* property = reinterpret_cast<const xcb_property_notify_event_t*>(event);
    // The filter sees the events of the whole application. WA_WState_Created is tested before
    // winId(), because winId() would otherwise create the native window from inside the filter.
    if (property->atom != stateAtom_ || !window_->testAttribute(Qt::WA_WState_Created) ||
        property->window != xcb_window_t(window_->winId()))
        return false;
    readState();
    return false;  // Qt reads the same property for the window's state
}

// Only a change of the ABOVE state counts: the property changes for other
// states too (focus, full screen), and the level asked for may still be on its way.
void PinKeeper::readState()
{
    xcb_connection_t* c = connection();
    if (!c) return;
    const xcb_get_property_cookie_t cookie =
        xcb_get_property(c, 0, xcb_window_t(window_->winId()), stateAtom_, XCB_ATOM_ATOM, 0, 64);
    const std::unique_ptr<xcb_get_property_reply_t, decltype(&std::free)> reply(
        xcb_get_property_reply(c, cookie, nullptr), &std::free);
    if (!reply) return;
    const auto* atoms = static_cast<const xcb_atom_t*>(xcb_get_property_value(reply.get()));
    const int count = xcb_get_property_value_length(reply.get()) / int(sizeof(xcb_atom_t));
    bool above = false;
    for (int i = 0; i < count; ++i) above = above || atoms[i] == aboveAtom_;
    // above_ starts empty, so the first reading passes here whichever state it finds.
    if (above == above_) return;
    above_ = above;
    // above_ is already updated here, so a difference seen within followMs of setWanted() is
    // recorded but neither answered nor reported later unless the state changes again.
    if (above == wanted_ || !following_.hasExpired()) return;
    if (!above) {
        // The span starts with the first drop after the last one ran out. With drops at 0, 2, 4
        // and 6 s, the first three are answered by askAbove() and the fourth emits differs(false);
        // a drop at 11 s starts a new count.
        if (askSpan_.hasExpired()) {
            asks_ = 0;
            askSpan_.setRemainingTime(askSpanMs);
        }
        if (asks_ < maxAsks) {
            ++asks_;
            askAbove();
            return;
        }
    }
    Q_EMIT differs(above);
}

void PinKeeper::askAbove()
{
    xcb_connection_t* c = connection();
    const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
    if (!screen) return;
    xcb_client_message_event_t event{};
    event.response_type = XCB_CLIENT_MESSAGE;
    event.format = 32;
    event.window = xcb_window_t(window_->winId());
    event.type = stateAtom_;
    // data32[2] stays zero: no second state is changed.
    event.data.data32[0] = netWmStateAdd;
    event.data.data32[1] = aboveAtom_;
    event.data.data32[3] = sourceApplication;
    // The request goes to the root window, where the window manager listens; its decision comes
    // back as a property change through nativeEventFilter().
    xcb_send_event(c, 0, screen->root,
                   XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                   reinterpret_cast<const char*>(&event));
    xcb_flush(c);
}
