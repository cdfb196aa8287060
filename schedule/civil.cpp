// SPDX-License-Identifier: GPL-3.0-or-later
#include "civil.h"

#include <span>

namespace civil {

// Rounds towards negative infinity, so days before 1970 and negative years land in the right era;
// b must not be zero.
std::int64_t floorDiv(std::int64_t a, std::int64_t b)
{
    const std::int64_t q = a / b;
    // For -1 and 400 the quotient truncates to 0 with a remainder and differing signs, giving -1.
    return (a % b != 0 && ((a < 0) != (b < 0))) ? q - 1 : q;
}

// Howard Hinnant's days_from_civil / civil_from_days, on 400-year eras.
std::int64_t daysFromDate(Date date)
{
    // January and February belong to the previous year, which puts the leap day at the year's end.
    const std::int64_t y = date.year - (date.month <= 2 ? 1 : 0);
    const std::int64_t era = floorDiv(y, 400);
    const std::int64_t yoe = y - era * 400;
    const std::int64_t mp = (date.month + 9) % 12;  // March = 0
    // The fraction gives the days before the month: April, mp 1, gives 155 / 5 = 31.
    const std::int64_t doy = (153 * mp + 2) / 5 + date.day - 1;
    const std::int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe - 719468;
}

Date dateFromDays(std::int64_t days)
{
    const std::int64_t z = days + 719468;
    const std::int64_t era = floorDiv(z, 146097);
    const std::int64_t doe = z - era * 146097;
    // Takes out leap days before dividing; on the era's last day, 146096, the final term keeps the
    // result at 399, not 400.
    const std::int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const std::int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const std::int64_t mp = (5 * doy + 2) / 153;
    const int day = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    const int month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    const int year = static_cast<int>(yoe + era * 400 + (month <= 2 ? 1 : 0));
    return {year, month, day};
}

Date easter(int year)
{
    const int a = year % 19;
    const int b = year / 100;
    const int c = year % 100;
    const int d = b / 4;
    const int e = b % 4;
    const int f = (b + 8) / 25;
    const int g = (b - f + 1) / 3;
    const int h = (19 * a + b - d - g + 15) % 30;
    const int i = c / 4;
    const int k = c % 4;
    const int l = (32 + 2 * e + 2 * i - h - k) % 7;
    const int m = (a + 11 * h + 22 * l) / 451;
    const int n = h + l - 7 * m + 114;
    // For 2024, h is 4, l is 5 and n is 123, giving 31 March.
    return {year, n / 31, n % 31 + 1};
}

// Writes exactly ten characters without a terminator; zero padding makes text order match date
// order for years 0 to 9999.
void key(Date date, char out[10])
{
    // Fills `field` with the last digits of `value`, as many as it holds.
    auto put = [](std::span<char> field, int value) {
        for (auto digit = field.rbegin(); digit != field.rend(); ++digit) {
            *digit = static_cast<char>('0' + value % 10);
            value /= 10;
        }
    };
    put({out, 4}, date.year);
    out[4] = '-';
    put({out + 5, 2}, date.month);
    out[7] = '-';
    put({out + 8, 2}, date.day);
}

}  // namespace civil
