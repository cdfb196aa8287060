// SPDX-License-Identifier: GPL-3.0-or-later
#include "lessonsignal.h"

#include <string_view>
#include <utility>

#include "clocksettings.h"

namespace {
// The label evaluation gives a lesson; a break has its own.
constexpr std::string_view lessonLabel = "Bis zum Ende der Stunde";
constexpr int lastMinutes = 5 * 60;

}  // namespace

SignalFrame signalFrame(const RenderFrame& frame)
{
    return {frame.now, frame.state.index, frame.state.remaining};
}

std::optional<Instant> reachedEnd(const std::optional<SignalFrame>& previous,
                                  const SignalFrame& current)
{
    // Without a previous render, a running period in it and a countdown to its end there is no end
    // to compute.
    if (!previous || !previous->index || !previous->remaining) return std::nullopt;
    const auto step = current.now - previous->now;
    if (step < Instant::duration::zero() || step > maxRunningStep) return std::nullopt;
    // An absent index differs from a present one, so the end of a day's last period counts too,
    // though nothing follows it.
    if (current.index == previous->index) return std::nullopt;
    // `remaining` counts from the whole second of `now`.
    const Instant end = std::chrono::floor<std::chrono::seconds>(previous->now) +
                        std::chrono::seconds(*previous->remaining);
    // A render at 10:44:59.6 with 1 second remaining gives 10:44:59 + 1 s = 10:45:00; a new index
    // at 10:45:00.1 passes, one at 10:44:59.9 does not.
    if (end > current.now) return std::nullopt;  // a plan changed under a running period
    return end;
}

bool inLastMinutes(const ClockState& state)
{
    return state.index && state.remaining && *state.remaining <= lastMinutes &&
           state.label == lessonLabel;
}

bool BoundaryWatch::observe(const SignalFrame& frame)
{
    const std::optional<Instant> end = reachedEnd(previous_, frame);
    // Stored before the early return, so that the next step is measured from this render whatever
    // the outcome.
    previous_ = frame;
    if (!end || end == signalled_) return false;
    signalled_ = end;
    return true;
}

LessonSignal::LessonSignal(ClockSettings* settings, Player player, QObject* parent)
    : QObject(parent),
      settings_(settings),
      player_(std::move(player)),
      enabled_(settings && settings->lessonSignal())
{
}

void LessonSignal::setEnabled(bool on)
{
    if (on == enabled_) return;
    enabled_ = on;
    if (settings_) settings_->setLessonSignal(on);
    Q_EMIT enabledChanged(on);
}

void LessonSignal::observe(const RenderFrame& frame)
{
    // The watch comes first in the chain: behind enabled_ it would be skipped while the signal is
    // off, and its previous render would go stale.
    if (watch_.observe(signalFrame(frame)) && enabled_ && player_) player_();
}
