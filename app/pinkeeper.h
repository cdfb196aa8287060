// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QAbstractNativeEventFilter>
#include <QDeadlineTimer>
#include <QObject>
#include <optional>

class QWidget;

// Holds a pinned window above the others under X11. A window manager may drop
// _NET_WM_STATE_ABOVE on its own (when another window goes full screen, say);
// while the window is pinned the keeper asks for it again. When the window
// manager will not have it (it drops it again at once, `maxAsks` times within
// `askSpanMs`), or when it puts an unpinned window above the others (from its
// own window menu), the window's real state differs from the pin, and
// differs() tells so. Inert on other platforms.
class PinKeeper : public QObject, public QAbstractNativeEventFilter {
    Q_OBJECT
public:
    // The keeper of `window`, made on first use; null when not under X11.
    static PinKeeper* of(QWidget* window);

    // The level the window was given; a change of it is the program's own,
    // and what the window manager reports for a moment after follows it.
    void setWanted(bool pin);
    bool wanted() const { return wanted_; }
    // Whether the window manager has the window above the others, as last seen.
    std::optional<bool> above() const { return above_; }

    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr* result) override;

    static constexpr int maxAsks = 3;
    static constexpr int askSpanMs = 10000;
    // How long the window manager may take to follow a change of the level.
    static constexpr int followMs = 1000;

Q_SIGNALS:
    void differs(bool above);

private:
    explicit PinKeeper(QWidget* window);
    ~PinKeeper() override;
    void readState();
    void askAbove();

    QWidget* window_;
    bool wanted_ = false;
    std::optional<bool> above_;
    QDeadlineTimer following_{0};
    QDeadlineTimer askSpan_{0};
    int asks_ = 0;
    unsigned stateAtom_ = 0;
    unsigned aboveAtom_ = 0;
};
