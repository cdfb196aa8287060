// SPDX-License-Identifier: GPL-3.0-or-later
#include "clocksettings.h"

#include <cmath>

#include <QSettings>
#include <QVariant>

#include "settingsstore.h"

namespace {
// Maps typed settings to keys of one QSettings store and judges each stored value when it is read.
// Getters fetch a raw QVariant through value(), check its type or range and fall back to a
// default. Setters go through write(), or handle the store themselves where an entry is removed or
// two keys change together, and end with a sync. Setters do not validate, so an out-of-range value
// would be stored but ignored by the next read. A null store is caught where it is used, leaving
// the getters on their defaults.
const QString appearanceKey = QStringLiteral("appearance");
const QString pinnedKey = QStringLiteral("pinned");
const QString stripPinnedKey = QStringLiteral("stripPinned");
const QString colonBlinksKey = QStringLiteral("colonBlinks");
const QString lessonSignalKey = QStringLiteral("lessonSignal");
const QString bellOffsetKey = QStringLiteral("bellOffset");
const QString zoomKey = QStringLiteral("zoom");
const QString positionKey = QStringLiteral("windowPosition");
const QString screenKey = QStringLiteral("windowScreen");
const QString stripPositionKey = QStringLiteral("stripPosition");
const QString stripScreenKey = QStringLiteral("stripScreen");

// Steps closer than this are the same step: a stored double may come back a
// hair off.
constexpr double sameStep = 1e-6;
}  // namespace

ClockSettings::ClockSettings(const QString& iniFile) : store_(openSettings(iniFile)) {}

// Defined here because the header only forward-declares QSettings, and unique_ptr needs the
// complete type to delete it.
ClockSettings::~ClockSettings() = default;

QString ClockSettings::appearance() const
{
    const QVariant stored = value(appearanceKey);
    if (stored.typeId() == QMetaType::QString) {
        const QString tag = stored.toString();
        // The match is exact and case-sensitive: "dark" is returned, "Dark" reads as "auto".
        for (const char* known : appearances)
            if (tag == QLatin1String(known)) return tag;
    }
    return QStringLiteral("auto");
}

void ClockSettings::setAppearance(const QString& tag)
{
    write(appearanceKey, tag);
}

bool ClockSettings::pinned() const
{
    return flag(pinnedKey, false);
}

void ClockSettings::setPinned(bool on)
{
    write(pinnedKey, on);
}

bool ClockSettings::stripPinned() const
{
    return flag(stripPinnedKey, true);
}

void ClockSettings::setStripPinned(bool on)
{
    write(stripPinnedKey, on);
}

bool ClockSettings::colonBlinks() const
{
    return flag(colonBlinksKey, true);
}

void ClockSettings::setColonBlinks(bool on)
{
    write(colonBlinksKey, on);
}

bool ClockSettings::lessonSignal() const
{
    return flag(lessonSignalKey, false);
}

void ClockSettings::setLessonSignal(bool on)
{
    write(lessonSignalKey, on);
}

std::optional<int> ClockSettings::bellOffset() const
{
    const QVariant stored = value(bellOffsetKey);
    // Absent differs from a stored 0, which is a valid alignment.
    if (!stored.isValid()) return std::nullopt;
    bool ok = false;
    // Going through text accepts both an int still held in memory and the string read back from
    // the file: " 90 " gives 90, while "1.5" fails the conversion and "601" the range.
    const int seconds = stored.toString().trimmed().toInt(&ok);
    if (!ok || seconds < -maxBellOffset || seconds > maxBellOffset) return std::nullopt;
    return seconds;
}

void ClockSettings::setBellOffset(int seconds)
{
    write(bellOffsetKey, seconds);
}

// Removes the key instead of storing 0, so that bellOffset() returns nullopt again.
void ClockSettings::clearBellOffset()
{
    if (!store_) return;
    store_->remove(bellOffsetKey);
    store_->sync();
}

double ClockSettings::validZoom(double value)
{
    // Returns the table's own step, not the value passed in: 1.2500004 becomes exactly 1.25, while
    // 1.3 matches no step and gives 1.0.
    for (const double step : zoomSteps)
        if (std::abs(value - step) < sameStep) return step;
    return 1.0;
}

double ClockSettings::zoom() const
{
    bool ok = false;
    const double stored = value(zoomKey).toDouble(&ok);
    return ok ? validZoom(stored) : 1.0;
}

void ClockSettings::setZoom(double step)
{
    write(zoomKey, step);
}

ClockSettings::Place ClockSettings::windowPlace(bool strip) const
{
    Place place;
    // A point written by setWindowPlace() comes back as a QPoint; hand-written text such as
    // "10,20" does not and leaves the position empty.
    if (const QVariant stored = value(strip ? stripPositionKey : positionKey);
        stored.typeId() == QMetaType::QPoint)
        place.position = stored.toPoint();
    place.screen = value(strip ? stripScreenKey : screenKey).toString();
    return place;
}

void ClockSettings::setWindowPlace(bool strip, QPoint position,
                                   const std::optional<QString>& screen)
{
    if (!store_) return;
    store_->setValue(strip ? stripPositionKey : positionKey, position);
    // Without a screen the name stored earlier stays, next to the new position.
    if (screen) store_->setValue(strip ? stripScreenKey : screenKey, *screen);
    store_->sync();
}

QVariant ClockSettings::value(const QString& key) const
{
    // An invalid QVariant stands for both a missing store and a missing key, so callers need only
    // one check.
    return store_ ? store_->value(key) : QVariant();
}

void ClockSettings::write(const QString& key, const QVariant& value)
{
    if (!store_) return;
    store_->setValue(key, value);
    store_->sync();
}

// QSettings keeps booleans as the words "true" and "false" in the file; other
// text counts as nothing stored, not as true as QVariant::toBool() would have it.
bool ClockSettings::flag(const QString& key, bool absent) const
{
    const QVariant stored = value(key);
    if (stored.typeId() == QMetaType::Bool) return stored.toBool();
    if (stored.typeId() != QMetaType::QString) return absent;
    const QString text = stored.toString();
    if (text == QLatin1String("true")) return true;
    return text == QLatin1String("false") ? false : absent;
}
