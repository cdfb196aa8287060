// SPDX-License-Identifier: GPL-3.0-or-later
#include "instants.h"

#include <stdexcept>

#include <unicode/gregocal.h>
#include <unicode/timezone.h>

Instant berlinAt(int year, int month, int day, int hour, int minute, int second)
{
    UErrorCode status = U_ZERO_ERROR;
    icu::GregorianCalendar cal(icu::TimeZone::createTimeZone("Europe/Berlin"), status);
    // A new calendar holds the current time; without clear() its milliseconds would stay in the
    // result, since set() leaves them alone.
    cal.clear();
    // ICU counts months from 0: March (3) goes in as 2.
    cal.set(year, month - 1, day, hour, minute, second);
    const UDate ms = cal.getTime(status);
    if (U_FAILURE(status)) throw std::runtime_error("bad test date");
    return Instant(std::chrono::milliseconds(static_cast<long long>(ms)));
}
