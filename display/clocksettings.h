// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <array>
#include <memory>
#include <optional>

#include <QPoint>
#include <QString>

class QSettings;
class QVariant;

// The user's choices that the view and the window keep, each entry with its
// key in the settings file, its default and what counts as a valid value, in
// this one place. A value that is not valid for its entry (a hand-edited or
// damaged file) reads as nothing stored: the entry's default. Every setter
// writes at once, since nothing is saved at exit; a file that cannot be
// written loses only the stored copy.
class ClockSettings {
public:
    // The store of openSettings(iniFile): the INI file given, or the user's
    // settings "Klingelwerk/Klingelwerk" when it is empty. Without a store
    // (no regular file) every entry has its default and nothing is stored.
    explicit ClockSettings(const QString& iniFile);
    ~ClockSettings();
    ClockSettings(const ClockSettings&) = delete;
    ClockSettings& operator=(const ClockSettings&) = delete;

    // "appearance": one of appearances; "auto" by default.
    static constexpr std::array<const char*, 3> appearances{"auto", "light", "dark"};
    QString appearance() const;
    void setAppearance(const QString& tag);

    // "pinned", the pin of the compact and the full layout: off by default.
    bool pinned() const;
    void setPinned(bool on);
    // "stripPinned": the strip lies on the slides, so it is on by default.
    bool stripPinned() const;
    void setStripPinned(bool on);

    // "colonBlinks": on unless stored as false.
    bool colonBlinks() const;
    void setColonBlinks(bool on);

    // "lessonSignal", the "Signal zum Stundenende": off unless stored as true.
    bool lessonSignal() const;
    void setLessonSignal(bool on);

    // "bellOffset", the seconds the building's bell is ahead of the official
    // time as the user aligned it: whole seconds within ±maxBellOffset, else
    // absent.
    static constexpr int maxBellOffset = 600;
    std::optional<int> bellOffset() const;
    void setBellOffset(int seconds);
    void clearBellOffset();

    // "zoom", the windowed zoom step: one of zoomSteps, 1 for anything else.
    static constexpr std::array<double, 6> zoomSteps{1.0, 1.25, 1.5, 2.0, 2.5, 3.0};
    static double validZoom(double value);
    double zoom() const;
    void setZoom(double step);

    // Where the window was last left: "windowPosition" and "windowScreen" for
    // the compact and the full layout, "stripPosition" and "stripScreen" for
    // the strip. The position is absent unless it is stored as a point.
    struct Place {
        std::optional<QPoint> position;
        QString screen;  // empty: none stored
    };
    Place windowPlace(bool strip) const;
    // Stores the position, and the screen where one is given.
    void setWindowPlace(bool strip, QPoint position, const std::optional<QString>& screen);

private:
    QVariant value(const QString& key) const;
    void write(const QString& key, const QVariant& value);
    bool flag(const QString& key, bool absent) const;

    std::unique_ptr<QSettings> store_;
};
