// SPDX-License-Identifier: GPL-3.0-or-later
#include "schoolplan.h"

#include <string_view>

#include "schoolclock.h"

namespace {

// SchoolClock::slots() is the bare bell table, compared as it stands; the
// shipped plan eats in its one 30-minute break, 11:15 – 11:45.
constexpr std::string_view shippedCanteen = "2. Pause";

}  // namespace

std::vector<Slot> SchoolPlan::shippedPeriods()
{
    std::vector<Slot> periods(SchoolClock::slots().begin(), SchoolClock::slots().end());
    for (Slot& s : periods) s.canteen = s.name == shippedCanteen;
    return periods;
}

std::string stateName(const std::string& code)
{
    static const std::pair<const char*, const char*> names[] = {
        {"BW", "Baden-Württemberg"},
        {"BY", "Bayern"},
        {"BE", "Berlin"},
        {"BB", "Brandenburg"},
        {"HB", "Bremen"},
        {"HH", "Hamburg"},
        {"HE", "Hessen"},
        {"MV", "Mecklenburg-Vorpommern"},
        {"NI", "Niedersachsen"},
        {"NW", "Nordrhein-Westfalen"},
        {"RP", "Rheinland-Pfalz"},
        {"SL", "Saarland"},
        {"SN", "Sachsen"},
        {"ST", "Sachsen-Anhalt"},
        {"SH", "Schleswig-Holstein"},
        {"TH", "Thüringen"},
    };
    for (const auto& [c, name] : names)
        if (code == c) return name;
    return code;
}

std::string proxyForDisplay(const std::string& proxy)
{
    const auto scheme = proxy.find("://");
    const auto from = scheme == std::string::npos ? 0 : scheme + 3;
    // The last '@' ends the user part, also when the password holds '/' or
    // '@' unencoded: hiding too much is the safe mistake.
    const auto at = proxy.rfind('@');
    if (at == std::string::npos || at < from) return proxy;
    return proxy.substr(0, from) + "***@" + proxy.substr(at + 1);
}
