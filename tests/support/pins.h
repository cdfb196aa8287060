// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>

// The one way the test programs pin the time zone and the locale and make sure
// a pin took before any test runs. Each prints why on stderr when it did not.
namespace pins {

// Sets TZ to `tz` and checks that both the C library and ICU use that zone.
bool pinZone(const std::string& tz);

// Takes every --zone=NAME out of argv and pins NAME; true when there is none.
bool pinZoneFromArguments(int& argc, char** argv);

// Checks the zone and locale that ctest set (TZ, LC_ALL) took, where set.
bool environmentPinsTook();

// Whether the C library and ICU both use `tz` (a known zone, not GMT by
// mistake), in winter and in summer.
bool zonePinTook(const std::string& tz);

// Whether ICU's default locale is the one of LC_ALL=`lang` ("C": en_US_POSIX).
bool localePinTook(const std::string& lang);

}  // namespace pins
