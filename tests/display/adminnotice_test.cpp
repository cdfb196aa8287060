// SPDX-License-Identifier: GPL-3.0-or-later
// The line that the holiday calendar is about to run out, decided on day keys.
#include <optional>
#include <ostream>
#include <string>

#include <gtest/gtest.h>

#include "adminnotice.h"

namespace {

// Checks when the warning about the end of the holiday calendar appears and what it says. Each
// case gives today and the last covered day as text keys, and the parameterised test passes both
// to the day count and to the line, so the two must agree. A count from 0 to 30 gives the line; 31
// or a negative count gives none, and a key that is not a real day gives no count at all.
struct CoverageCase {
    const char* name;
    const char* today;
    const char* lastDay;
    std::optional<int> daysLeft;
    std::string line;  // empty: no line
    friend void PrintTo(const CoverageCase& c, std::ostream* os) { *os << c.name; }
};

// The date is expected in German order, so the key 2030-08-21 must appear as 21.08.2030. Three
// cases share this text because the line does not name the days left.
const std::string endsAugust21 =
    "Ferienkalender reicht nur bis 21.08.2030 – bitte die IT-Betreuung informieren.";

class CoverageEnding : public testing::TestWithParam<CoverageCase> {};

TEST_P(CoverageEnding, ShowsInTheLastThirtyDays)
{
    const CoverageCase& c = GetParam();
    EXPECT_EQ(adminnotice::daysLeft(c.today, c.lastDay), c.daysLeft);
    EXPECT_EQ(adminnotice::coverageEnding(c.today, c.lastDay), c.line);
}

// The last argument names each test after its case, so names must be unique and made of letters
// and digits only. AcrossLeapFebruary gives 30 only with the 29th counted; without it the count
// would be 29.
INSTANTIATE_TEST_SUITE_P(
    AdminNotice, CoverageEnding,
    testing::Values(
        CoverageCase{"ThirtyOneDaysLeft", "2030-07-21", "2030-08-21", 31, ""},
        CoverageCase{"ThirtyDaysLeft", "2030-07-22", "2030-08-21", 30, endsAugust21},
        CoverageCase{"OneDayLeft", "2030-08-20", "2030-08-21", 1, endsAugust21},
        CoverageCase{"LastCoveredDay", "2030-08-21", "2030-08-21", 0, endsAugust21},
        // The calendar notice says "Ferienkalender nicht abgedeckt" from here on.
        CoverageCase{"DayAfterTheEnd", "2030-08-22", "2030-08-21", -1, ""},
        CoverageCase{"YearsAhead", "2026-03-10", "2030-08-21", 1625, ""},
        // February of a leap year has 29 days.
        CoverageCase{"AcrossLeapFebruary", "2028-02-01", "2028-03-02", 30,
                     "Ferienkalender reicht nur bis 02.03.2028 – bitte die IT-Betreuung "
                     "informieren."},
        CoverageCase{"AcrossTheYear", "2030-12-25", "2031-01-05", 11,
                     "Ferienkalender reicht nur bis 05.01.2031 – bitte die IT-Betreuung "
                     "informieren."},
        CoverageCase{"NoSuchDay", "2030-02-30", "2030-03-01", std::nullopt, ""},
        CoverageCase{"NotAKey", "2030-8-21", "2030-08-21", std::nullopt, ""},
        CoverageCase{"EmptyEnd", "2030-08-21", "", std::nullopt, ""}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
