// SPDX-License-Identifier: GPL-3.0-or-later
#include "lessonsignal.h"

#include <string_view>
#include <utility>

#include <QSettings>

namespace {
const QString lessonSignalKey = QStringLiteral("lessonSignal");
// The label evaluation gives a lesson; a break has its own.
constexpr std::string_view lessonLabel = "Bis zum Ende der Stunde";
constexpr int lastMinutes = 5 * 60;

// As the pin: only the stored word "true" switches it on.
bool readEnabled(const QSettings* settings)
{
    if (!settings) return false;
    const QVariant value = settings->value(lessonSignalKey);
    if (value.typeId() == QMetaType::Bool) return value.toBool();
    return value.typeId() == QMetaType::QString && value.toString() == QLatin1String("true");
}
}  // namespace

SignalFrame signalFrame(const RenderFrame& frame)
{
    return {frame.now, frame.state.index, frame.state.remaining};
}

std::optional<Instant> reachedEnd(const std::optional<SignalFrame>& previous,
                                  const SignalFrame& current)
{
    if (!previous || !previous->index || !previous->remaining) return std::nullopt;
    const auto step = current.now - previous->now;
    if (step < Instant::duration::zero() || step > maxRunningStep) return std::nullopt;
    if (current.index == previous->index) return std::nullopt;
    // `remaining` counts from the whole second of `now`.
    const Instant end = std::chrono::floor<std::chrono::seconds>(previous->now) +
                        std::chrono::seconds(*previous->remaining);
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
    previous_ = frame;
    if (!end || end == signalled_) return false;
    signalled_ = end;
    return true;
}

LessonSignal::LessonSignal(QSettings* settings, Player player, QObject* parent)
    : QObject(parent),
      settings_(settings),
      player_(std::move(player)),
      enabled_(readEnabled(settings))
{
}

void LessonSignal::setEnabled(bool on)
{
    if (on == enabled_) return;
    enabled_ = on;
    // Written at once, as the view's other choices.
    if (settings_) {
        settings_->setValue(lessonSignalKey, on);
        settings_->sync();
    }
    Q_EMIT enabledChanged(on);
}

void LessonSignal::observe(const RenderFrame& frame)
{
    if (watch_.observe(signalFrame(frame)) && enabled_ && player_) player_();
}
