// SPDX-License-Identifier: GPL-3.0-or-later
#include "berlin.h"

#include <memory>
#include <stdexcept>

#include <unicode/timezone.h>
#include <unicode/ucal.h>
#include <unicode/unistr.h>

namespace berlin {

// Finds the program's time zone in ICU and converts between Instant and ICU's millisecond dates.
// zoneProblem returns an empty string for a usable zone and otherwise a message for the user;
// zone() throws that message.
std::string zoneProblem(std::string_view id)
{
    const icu::UnicodeString wanted =
        icu::UnicodeString::fromUTF8(icu::StringPiece(id.data(), static_cast<int32_t>(id.size())));
    std::unique_ptr<icu::TimeZone> tz(icu::TimeZone::createTimeZone(wanted));
    icu::UnicodeString got;
    // ICU answers an unknown id with a GMT zone named "Etc/Unknown".
    if (tz && tz->getID(got) == wanted && got != icu::UnicodeString(UCAL_UNKNOWN_ZONE_ID) &&
        dynamic_cast<icu::BasicTimeZone*>(tz.get()))
        return {};
    return "Die Zeitzone „" + std::string(id) +
           "“ fehlt in den Zeitzonendaten (ICU) dieses Systems. Ohne sie kann Klingelwerk "
           "weder Schultage noch Uhrzeiten bestimmen.";
}

namespace {
struct Zone {
    std::unique_ptr<icu::BasicTimeZone> tz;
    std::string problem;
};

// The lookup runs once, on the first call, and a failure is kept too: later calls get the same
// problem without asking ICU again.
const Zone& shared()
{
    // ICU's time-zone objects are safe for concurrent const use.
    static const Zone z = [] {
        Zone r;
        r.problem = zoneProblem(zoneId);
        if (r.problem.empty()) {
            std::unique_ptr<icu::TimeZone> tz(icu::TimeZone::createTimeZone(zoneId));
            // The cast relies on zoneProblem having just accepted this id as a BasicTimeZone;
            // after release() a null result would leak the zone.
            r.tz.reset(dynamic_cast<icu::BasicTimeZone*>(tz.release()));
        }
        return r;
    }();
    return z;
}
}  // namespace

const icu::BasicTimeZone& zone()
{
    const Zone& z = shared();
    if (!z.tz) throw std::runtime_error(z.problem);
    return *z.tz;
}

std::int64_t millis(Instant date)
{
    // Floor also rounds down before 1970: half a millisecond before the epoch gives -1, not 0.
    return std::chrono::floor<std::chrono::milliseconds>(date.time_since_epoch()).count();
}

Instant instant(UDate date)
{
    // Through whole milliseconds: a double of nanoseconds would round.
    return Instant(std::chrono::milliseconds(static_cast<std::int64_t>(date)));
}

}  // namespace berlin

// Checks afresh rather than through shared(), and reports the problem without throwing.
std::string berlinZoneProblem()
{
    return berlin::zoneProblem(berlin::zoneId);
}
