// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Private to the schedule library: what the parts of SchoolClock share. The
// calendar primitives (daycalendar.cpp), the day rules (schoolclock.cpp) and
// the evaluation with its day cache (evaluation.cpp).

#include <array>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <unicode/unistr.h>

#include "civil.h"
#include "schoolclock.h"

namespace clockparts {

inline constexpr std::int64_t msPerDay = 86'400'000;

std::string toUtf8(const icu::UnicodeString& s);
icu::UnicodeString fromUtf8(std::string_view s);

// The Berlin calendar day of an instant, from the one ICU question that
// matters: the zone's UTC offset at that instant.
struct Split {
    std::int64_t days;      // Berlin calendar day, days since 1970-01-01
    std::int64_t offsetMs;  // raw + DST offset in milliseconds
    civil::Date date;
};

Split split(std::int64_t ms);

// German abbreviated weekday names as "EEE" gives them for "de_DE", by ICU
// weekday 1 = Sunday … 7 = Saturday.
const std::array<std::string, 8>& weekdayAbbreviations();

}  // namespace clockparts

// Everything evaluate needs that is the same all through one stretch of a
// Berlin day with one UTC offset.
struct DayEntry {
    std::int64_t fromMs;  // [fromMs, toMs) in UTC
    std::int64_t toMs;
    std::int64_t offsetMs;
    std::int64_t dayStartSec;  // local seconds of the day's midnight, days × 86 400
    std::optional<std::string> reason;
    const std::vector<Slot>* periods = nullptr;  // the day's plan (owned by the Impl)
    int cut = 0;                                 // minutes: no period ending later runs
    std::vector<std::string> after;              // "Danach: …" by position in `periods`
    std::string morningLabel;                    // "Die 1. Stunde beginnt in"
    std::string morningNext;                     // "Start um 07:55 Uhr. Guten Morgen!"
    std::string next;                            // nextStart of the day
    std::string calendar;  // on a free day the notice, else the notice or the day's own
    std::string greeting;
};

// How the rules read one Berlin day.
struct DayRule {
    std::optional<std::string> off;
    const SpecialDay* special = nullptr;  // in effect on the day
    int plan = -1;                        // index into SchoolPlan::plans; -1: periods
    std::optional<int> end;               // teaching ends then
    const Holiday* eveOf = nullptr;       // the entry whose eve the day is
};

// Which entry of one list (the first in its order) covers a day key, as a
// search: the sorted distinct Start/End texts cut the ordered space of texts
// into regions in which the first matching entry does not change.
// pointWinner[j] holds the entry index (or -1) for the text bounds[j]
// itself, gapWinner[j] for texts strictly between bounds[j-1] and bounds[j]
// (j = bounds.size(): above all of them).
struct EntryIndex {
    std::vector<std::string> bounds;
    std::vector<int> pointWinner;
    std::vector<int> gapWinner;

    explicit EntryIndex(const std::vector<Holiday>& list);
    // The index into the list, or -1 when no entry covers `key`.
    int at(std::string_view key) const;
};

struct SchoolClock::Impl {
    std::vector<Holiday> holidays;
    SchoolPlan plan;
    // "Danach: …" of a running period by its position, per plan (index
    // plan + 1, so the regular plan comes first), for days without a cut.
    std::vector<std::vector<std::string>> afterTexts;

    // The calendar's entries and the school's free days, each list as a
    // search; the calendar comes first, so on a shared day its entry wins.
    EntryIndex calendarIndex;
    EntryIndex freeDayIndex;
    // The special days as entries, all of them and those of one day alone
    // (the others there match nothing), each as a search.
    std::vector<Holiday> specialSpans;
    std::vector<Holiday> oneDaySpans;
    EntryIndex specialIndex;
    EntryIndex oneDayIndex;
    std::vector<int> specialPlan;  // by special day: index into plan.plans, -1: none named
    std::array<int, 5> weekdayPlan{-1, -1, -1, -1, -1};
    // The notice's next entry as a search: the entry indices sorted by
    // Start, and firstFrom[p] the smallest index among byStart[p…] (-1 past
    // the end), so the first entry in file order starting after a key is
    // firstFrom[number of Starts up to the key].
    std::vector<int> byStart;
    std::vector<int> firstFrom;
    // The Starts of the entries named "Sommerferien", sorted (views into
    // holidays, which never changes after construction).
    std::vector<std::string_view> summerStarts;
    // The entries whose name has an early end, by Start (real days only),
    // with their index and that end.
    struct EveStart {
        std::string_view start;
        int index;
        int end;
    };
    std::vector<EveStart> eveStarts;

    mutable std::mutex cacheMutex;
    mutable std::shared_ptr<const DayEntry> cache;

    Impl(std::vector<Holiday> list, SchoolPlan plan);
    void makeAfterTexts();
    void makeIndex();
    void makeSpecialIndex();

    // The calendar's entry or else the school's free day on `key`.
    const Holiday* holidayAt(std::string_view key) const;
    // The calendar's entry alone, for the notice.
    const Holiday* calendarAt(std::string_view key) const;
    // Whether the day is a school day; on one, `special` (when given) gets
    // the special day in effect, or nullptr.
    bool schoolDayAt(std::int64_t days, const civil::Date& date,
                     const SpecialDay** special = nullptr) const;
    std::optional<std::string> offAt(std::int64_t days, const civil::Date& date) const;
    // The day's plan: the special day's, else the weekday's.
    int planFor(int weekday, const SpecialDay* special) const;
    DayRule ruleAt(std::int64_t days, const civil::Date& date) const;
    const std::vector<Slot>& periodsOf(int planIndex) const;
    std::string planNameOf(int planIndex) const;
    std::string nextStartAt(std::int64_t days, const civil::Date& date) const;
    std::string noticeAt(std::string_view key) const;
    bool eveAt(std::int64_t days) const;
    std::shared_ptr<const DayEntry> entryFor(std::int64_t ms) const;
};

namespace clockparts {

// "der 3. Stunde" for a name of the form "<number>. Stunde", else the name
// in German quotes; `article` is "der" or "Die".
std::string withArticle(const std::string& article, const std::string& name);
// The lesson (not a break) of `periods` that ends at `end`, or nullptr.
const Slot* lessonEndingAt(const std::vector<Slot>& periods, int end);
// "Schluss nach der 3. Stunde" for the day's end in its plan.
std::string closingText(const std::vector<Slot>& periods, int end);

}  // namespace clockparts
