// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <chrono>
#include <functional>
#include <optional>
#include <string>

#include <QObject>

#include "renderframe.h"

class ClockSettings;

// What the end-of-period rule reads of one render.
struct SignalFrame {
    Instant now;
    std::optional<int> index;      // the running lesson or break; absent outside them
    std::optional<int> remaining;  // whole seconds to its end
};

SignalFrame signalFrame(const RenderFrame& frame);

// The longest step between two renders that still counts as the clock running
// on: ticks come every half second, a late one a little later. A longer step
// (a wake, a sync that moved the time, a step back) crosses a boundary
// without anyone having watched the countdown reach it.
inline constexpr std::chrono::seconds maxRunningStep{3};

// The end of the period `previous` showed, when `current` is the first render
// after it: the period changed, the countdown was at its end, and the time ran
// on in a plain step. Absent for anything else, the first render included.
std::optional<Instant> reachedEnd(const std::optional<SignalFrame>& previous,
                                  const SignalFrame& current);

// Whether the countdown shows the last 5 minutes of a lesson (not of a break).
bool inLastMinutes(const ClockState& state);

// Remembers the previous render and the last end signalled, so that each end
// is signalled once, however many renders fall on it.
class BoundaryWatch {
public:
    // True when this render is the one to signal.
    bool observe(const SignalFrame& frame);

private:
    std::optional<SignalFrame> previous_;
    std::optional<Instant> signalled_;
};

// "Signal zum Stundenende": the user's choice (settings key "lessonSignal",
// off unless stored as true) and the sound at each end of a lesson or break.
class LessonSignal : public QObject {
    Q_OBJECT
public:
    using Player = std::function<void()>;
    // `settings` may be null (nothing stored); not owned.
    LessonSignal(ClockSettings* settings, Player player, QObject* parent = nullptr);

    bool enabled() const { return enabled_; }
    void setEnabled(bool on);

    // Every render passes here, also while the signal is off, so that
    // switching it on never signals an end that lay before.
    void observe(const RenderFrame& frame);

Q_SIGNALS:
    void enabledChanged(bool on);

private:
    ClockSettings* settings_;
    Player player_;
    BoundaryWatch watch_;
    bool enabled_ = false;
};
