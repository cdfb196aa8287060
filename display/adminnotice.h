// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <optional>
#include <string>
#include <string_view>

// The lines the admin reads in the view's notice band, as pure rules on day
// keys (yyyy-MM-dd), so that they are decided without a clock or a widget.
namespace adminnotice {

// How many days a calendar covering `lastDay` last still has from `today`:
// 0 on the last day itself, negative once it is past; absent when either key
// is no calendar date.
std::optional<int> daysLeft(std::string_view today, std::string_view lastDay);

// "Ferienkalender reicht nur bis 21.08.2030 – bitte die IT-Betreuung
// informieren." while 0 to 30 days are left; empty before that, and after the
// last day, when the calendar notice itself says the day is not covered.
std::string coverageEnding(std::string_view today, std::string_view lastDay);

// The days ahead of the last covered one from which the line shows.
inline constexpr int coverageWarningDays = 30;

}  // namespace adminnotice
