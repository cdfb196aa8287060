// SPDX-License-Identifier: GPL-3.0-or-later
#include "testutil.h"

#include <stdexcept>

#include "calendarfile.h"

// A civil date and time, in its own order.
// NOLINTNEXTLINE(bugprone-easily-swappable-parameters)
Instant utcAt(int year, int month, int day, int hour, int minute, int second)
{
    using namespace std::chrono;
    // The type is written with its namespace because the parameter of the same name hides it.
    const sys_days d = std::chrono::year(year) / month / day;
    return Instant(d) + hours(hour) + minutes(minute) + seconds(second);
}

// Loads on the first call; later calls share the list.
const std::vector<Holiday>& shippedCalendar()
{
    static const std::vector<Holiday> list = [] {
        const CalendarDecode d = loadCalendarFile(KLINGELWERK_TEST_CALENDAR);
        // Throws because a function that returns a value cannot use ASSERT.
        if (!d.ok()) throw std::runtime_error("shipped calendar: " + d.error);
        return d.holidays;
    }();
    return list;
}
