// SPDX-License-Identifier: GPL-3.0-or-later
// The bell schedule and the calendar primitives: hoursMinutes, range, dayKey, format, addDays.

#include <gtest/gtest.h>

#include "schoolclock.h"
#include "testutil.h"

using namespace std::chrono_literals;

// Times are minutes since midnight: 475 is 07:55 and 995 is 16:35. Each slot starts where the
// previous one ends, and the last member marks the breaks.
TEST(Slots, TableOfTheSchoolDay)
{
    // The school's bell schedule: 14 periods from 07:55 to 16:35.
    const std::array<Slot, 14> want = {{
        {"1. Stunde", 475, 520, false},
        {"2. Stunde", 520, 565, false},
        {"1. Pause", 565, 585, true},
        {"3. Stunde", 585, 630, false},
        {"4. Stunde", 630, 675, false},
        {"2. Pause", 675, 705, true},
        {"5. Stunde", 705, 750, false},
        {"6. Stunde", 750, 795, false},
        {"3. Pause", 795, 805, true},
        {"7. Stunde", 805, 850, false},
        {"8. Stunde", 850, 895, false},
        {"4. Pause", 895, 905, true},
        {"9. Stunde", 905, 950, false},
        {"10. Stunde", 950, 995, false},
    }};
    EXPECT_EQ(SchoolClock::slots(), want);
    // Two calls return the same object, so callers may keep references into the table.
    EXPECT_EQ(&SchoolClock::slots(), &SchoolClock::slots());
}

namespace {

// "HH:MM – HH:MM"
void expectRangeText(const std::string& r)
{
    // Counted in bytes, since std::string does not count characters.
    EXPECT_EQ(r.size(), 5 + 5 + 5u) << r;  // "HH:MM", " – " (dash is 3 bytes), "HH:MM"
    EXPECT_EQ(r.find(" – "), 5u) << r;
    // The search starts behind the first dash, so a hit would be a second one.
    EXPECT_EQ(r.find(" – ", 6), std::string::npos) << r;
}

}  // namespace

TEST(Slots, Range)
{
    EXPECT_EQ(SchoolClock::slots()[0].range(), "07:55 – 08:40");
    EXPECT_EQ(SchoolClock::slots()[5].range(), "11:15 – 11:45");
    EXPECT_EQ(SchoolClock::slots()[13].range(), "15:50 – 16:35");
    // Every slot must have the fixed width, also those whose text is not spelled out above.
    for (const Slot& s : SchoolClock::slots()) expectRangeText(s.range());
}

TEST(Hm, MinutesAsClockText)
{
    // Covers values beyond a day: hours do not wrap at 24, so 1440 is "24:00", and they may grow
    // past two digits, as 6000 / 60 = 100 shows.
    const std::pair<int, const char*> cases[] = {
        {475, "07:55"},  {995, "16:35"},   {0, "00:00"},
        {1440, "24:00"}, {6000, "100:00"}, {59, "00:59"},
    };
    for (const auto& [minutes, text] : cases)
        EXPECT_EQ(SchoolClock::hoursMinutes(minutes), text) << minutes;
}

// One instant, one pattern and the text expected from it in Berlin time and German.
struct FormatCase {
    const char* name;
    Instant date;
    const char* pattern;
    const char* want;
};

class Format : public ::testing::TestWithParam<FormatCase> {};

TEST_P(Format, BerlinGerman)
{
    const FormatCase& c = GetParam();
    // A clock built without arguments is enough, as the text depends on the instant and the
    // pattern only.
    EXPECT_EQ(SchoolClock().format(c.date, c.pattern), c.want);
}

INSTANTIATE_TEST_SUITE_P(
    Patterns, Format,
    ::testing::Values(
        FormatCase{"HHmm_morning", berlinAt(2026, 6, 15, 7, 5), "HHmm", "0705"},
        FormatCase{"HHmm_evening", berlinAt(2026, 6, 15, 21, 59, 59), "HHmm", "2159"},
        FormatCase{"key", berlinAt(2026, 7, 2, 0, 0), "yyyy-MM-dd", "2026-07-02"},
        FormatCase{"monthDay", berlinAt(2026, 10, 3), "MM-dd", "10-03"},
        FormatCase{"shortWeekday", berlinAt(2026, 1, 5), "EEE, dd.MM.", "Mo., 05.01."},
        FormatCase{"colon", berlinAt(2026, 6, 15, 9, 5), "HH:mm", "09:05"},
        FormatCase{"long", berlinAt(2026, 3, 2), "EEEE, d. MMMM yyyy", "Montag, 2. März 2026"},
        // 23:30 Berlin on New Year's Eve is already 2027 in UTC and east of it.
        FormatCase{"newYearsEve", utcAt(2026, 12, 31, 22, 30), "yyyy-MM-dd HH:mm",
                   "2026-12-31 23:30"}),
    [](const auto& info) { return std::string(info.param.name); });

// The instants are given in UTC, so the expected day does not rest on the Berlin helper being
// right.
struct KeyCase {
    const char* name;
    Instant date;
    const char* want;
};

class Key : public ::testing::TestWithParam<KeyCase> {};

TEST_P(Key, BerlinDay)
{
    EXPECT_EQ(SchoolClock().dayKey(GetParam().date), GetParam().want);
}

// Berlin midnight is 23:00 UTC in winter and 22:00 UTC in summer. Hence 22:59:59 UTC still belongs
// to 1 January, while 22:00:00 UTC on 1 July is already the 2nd.
INSTANTIATE_TEST_SUITE_P(
    Days, Key,
    ::testing::Values(KeyCase{"newYearsEve2330", utcAt(2026, 12, 31, 22, 30), "2026-12-31"},
                      KeyCase{"newYearMidnight", utcAt(2026, 12, 31, 23, 0), "2027-01-01"},
                      KeyCase{"lastSecondOfWinterDay", utcAt(2026, 1, 1, 22, 59, 59), "2026-01-01"},
                      KeyCase{"lastSecondOfSummerDay", utcAt(2026, 7, 1, 21, 59, 59), "2026-07-01"},
                      KeyCase{"firstSecondOfSummerDay", utcAt(2026, 7, 1, 22, 0, 0), "2026-07-02"},
                      KeyCase{"springForwardDay", utcAt(2026, 3, 29, 1, 30), "2026-03-29"},
                      KeyCase{"fallBackSecondHalf", utcAt(2026, 10, 25, 1, 30), "2026-10-25"},
                      KeyCase{"beforeEpoch", utcAt(1969, 12, 31, 22, 59, 59), "1969-12-31"},
                      KeyCase{"beforeEpochMidnight", utcAt(1969, 12, 31, 23, 0, 0), "1970-01-01"},
                      KeyCase{"leapDay", utcAt(2028, 2, 29, 12), "2028-02-29"},
                      KeyCase{"farFuture", utcAt(2200, 3, 1, 12), "2200-03-01"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Key, SubMillisecondBeforeMidnight)
{
    // 23:59:59.9999 is still the old day; the fraction is dropped, not rounded.
    const Instant justBefore = utcAt(2026, 1, 1, 23, 0, 0) - 100us;
    EXPECT_EQ(SchoolClock().dayKey(justBefore), "2026-01-01");
    // Before 1970 the count since the epoch is negative, here -3600 s minus 1 ns. Cutting towards
    // zero would give -3600 s, which is Berlin midnight and the wrong day; the value has to be
    // rounded down.
    const Instant beforeEpoch = utcAt(1969, 12, 31, 23, 0, 0) - 1ns;
    EXPECT_EQ(SchoolClock().dayKey(beforeEpoch), "1969-12-31");
}

// Where the wanted instant is written as hours added, it shows the true length of the step.
struct AddCase {
    const char* name;
    Instant date;
    int days;
    Instant want;
};

class Add : public ::testing::TestWithParam<AddCase> {};

TEST_P(Add, CalendarDays)
{
    // Compares instants, not texts, so a result that is an hour off fails.
    EXPECT_EQ(SchoolClock().addDays(GetParam().date, GetParam().days), GetParam().want);
}

// The wall-clock time is kept, not a length of 24 hours per day. On 28 March 12:00 is 11:00 UTC,
// on the 29th it is 10:00 UTC, so the step is 23 hours. Fractions of a second survive the step.
INSTANTIATE_TEST_SUITE_P(
    ClockChanges, Add,
    ::testing::Values(
        // Saturday before the spring change to Sunday: 23 hours later.
        AddCase{"springForward", berlinAt(2026, 3, 28, 12), 1, berlinAt(2026, 3, 28, 12) + 23h},
        AddCase{"fallBack", berlinAt(2026, 10, 24, 12), 1, berlinAt(2026, 10, 24, 12) + 25h},
        AddCase{"plainDay", berlinAt(2026, 6, 15, 8), 1, berlinAt(2026, 6, 15, 8) + 24h},
        AddCase{"acrossYear", berlinAt(2026, 12, 31, 23, 30), 1, berlinAt(2027, 1, 1, 23, 30)},
        AddCase{"week", berlinAt(2026, 3, 25, 0), 7, berlinAt(2026, 4, 1, 0)},
        AddCase{"keepsFraction", berlinAt(2026, 6, 15, 8) + 1500us, 2,
                berlinAt(2026, 6, 17, 8) + 1500us}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Add, SpringForwardKeyIsSunday)
{
    const SchoolClock clock;
    // Adding a flat 24 hours to 23:30 would land on 00:30 of Monday the 30th, because an hour is
    // lost in between; a calendar day leads to 23:30 on Sunday.
    EXPECT_EQ(clock.dayKey(clock.addDays(berlinAt(2026, 3, 28, 23, 30), 1)), "2026-03-29");
}

TEST(Cal, GregorianInBerlin)
{
    auto cal = SchoolClock::berlinCalendar();
    // Stops here on a null pointer, which the next lines would dereference.
    ASSERT_TRUE(cal);
    icu::UnicodeString id;
    EXPECT_TRUE(cal->getTimeZone().getID(id) == icu::UnicodeString(u"Europe/Berlin"));
    // The first calendar is still alive, so equal addresses could only mean a shared object, and a
    // caller's changes would then reach others.
    EXPECT_NE(SchoolClock::berlinCalendar().get(), cal.get());  // fresh each time
}
