// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <array>
#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <unicode/gregocal.h>

#include "clockstate.h"
#include "holiday.h"
#include "schoolplan.h"
#include "slot.h"

// An absolute point in time; fractions of a second are kept.
using Instant = std::chrono::system_clock::time_point;

// The school's bell schedule and calendar rules. Which day, weekday or time of
// day an instant belongs to is always decided in the Gregorian calendar in
// "Europe/Berlin", and texts are made for "de_DE", whatever the computer's own
// zone and locale. Every operation is a pure function of its arguments and the
// holiday list: no errors, no state that changes a result. Copies are cheap and
// equivalent, and all methods may be called from several threads at once.
// The plan of one Berlin day as the window runs it.
struct DayPlan {
    std::optional<std::string> off;         // why the day is free; then nothing below applies
    std::string planName = "Periods";       // "Periods" (the regular plan) or a name of plans
    std::vector<Slot> periods;              // that plan's periods, also those cut by `end`
    std::optional<int> end;                 // minutes: teaching ends then, the end of a lesson
    std::optional<std::string> eveOf;       // the calendar entry whose eve the day is
    std::optional<std::string> specialDay;  // the special day that has effect on the day

    bool operator==(const DayPlan&) const = default;
};

class SchoolClock {
public:
    // `plan` is the school's own (school.json); by default the shipped one.
    explicit SchoolClock(std::vector<Holiday> holidays = {}, SchoolPlan plan = {});
    // Copies share the immutable data. No move operations: a moved-from clock
    // would have no data left, and a copy costs only a reference count.
    SchoolClock(const SchoolClock&) = default;
    SchoolClock& operator=(const SchoolClock&) = default;

    // The holiday list in file order; never sorted, merged or changed. The
    // school's own free days are not in it but in plan().freeDays.
    const std::vector<Holiday>& holidays() const;

    // The school's plan; its periods are what ClockState::index counts.
    const SchoolPlan& plan() const;

    // The shipped table of the 14 periods in schedule order.
    static const std::array<Slot, 14>& slots();
    // Minutes as "%02d:%02d" of m / 60 and m % 60; hours are not wrapped.
    static std::string hoursMinutes(int minutes);
    // A fresh Gregorian calendar in "Europe/Berlin".
    static std::unique_ptr<icu::GregorianCalendar> berlinCalendar();

    // `date` under a UTS #35 pattern, for "de_DE" in "Europe/Berlin".
    std::string format(Instant date, std::string_view pattern) const;
    // The day key yyyy-MM-dd of `date` in Berlin.
    std::string dayKey(Instant date) const;
    // `days` calendar days later at the same local time (not days × 86 400 s).
    Instant addDays(Instant date, int days) const;

    // The calendar's entry for the day of `date`, else the school's free day
    // (plan().freeDays); in each list the first that covers the day.
    std::optional<Holiday> holiday(Instant date) const;
    std::optional<std::string> publicHoliday(Instant date) const;
    // Why the day is free (the name of holiday() or of the public holiday,
    // "Wochenende"); absent on a school day.
    std::optional<std::string> whyFree(Instant date) const;
    // When teaching resumes after the day of `date`, as one line of text.
    std::string nextStart(Instant date) const;
    // The calendar notice for the day of `date`; it names the calendar's
    // entries only, never a free day of the school's own.
    std::string calendarNotice(Instant date) const;
    // Whether the next calendar day starts a calendar entry named exactly
    // "Sommerferien".
    bool summerEve(Instant date) const;

    ClockState evaluate(Instant date) const;

    // The plan of the Berlin day of `date`: the weekday's plan or a special
    // day's, and where teaching ends early and why.
    DayPlan dayPlan(Instant date) const;
    // Each covered day on which an end time (an eve's, a special day's) is
    // not the end of a lesson of that day's plan, as one German line naming
    // the date and the plan, in date order; empty when every one fits.
    std::vector<std::string> endTimeProblems() const;

private:
    struct Impl;
    std::shared_ptr<const Impl> impl_;
};

// Empty when ICU knows "Europe/Berlin"; otherwise a German message saying that
// this build cannot tell school days. Start-up checks it before anything else.
std::string berlinZoneProblem();
