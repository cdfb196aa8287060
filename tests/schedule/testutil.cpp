// SPDX-License-Identifier: GPL-3.0-or-later
#include "testutil.h"

#include <memory>
#include <stdexcept>

#include <unicode/gregocal.h>
#include <unicode/timezone.h>

#include "calendarfile.h"

Instant berlinAt(int year, int month, int day, int hour, int minute, int second)
{
    UErrorCode status = U_ZERO_ERROR;
    icu::GregorianCalendar cal(icu::TimeZone::createTimeZone("Europe/Berlin"), status);
    cal.clear();
    cal.set(year, month - 1, day, hour, minute, second);
    const UDate ms = cal.getTime(status);
    if (U_FAILURE(status)) throw std::runtime_error("bad test date");
    return Instant(std::chrono::milliseconds(static_cast<long long>(ms)));
}

Instant utcAt(int year, int month, int day, int hour, int minute, int second)
{
    using namespace std::chrono;
    const sys_days d = std::chrono::year(year) / month / day;
    return Instant(d) + hours(hour) + minutes(minute) + seconds(second);
}

const std::vector<Holiday>& shippedCalendar()
{
    static const std::vector<Holiday> list = [] {
        const CalendarDecode d = loadCalendarFile(KLINGELWERK_TEST_CALENDAR);
        if (!d.ok()) throw std::runtime_error("shipped calendar: " + d.error);
        return d.holidays;
    }();
    return list;
}
