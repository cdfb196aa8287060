// SPDX-License-Identifier: GPL-3.0-or-later
// libFuzzer entry for the iCalendar import. Besides "no crash, no hang" in
// our code and libical's, it checks that a result is all-or-nothing and that
// every entry is one the strict calendar reading accepts: real days, Start
// not after End, in order, a name within the limit.

#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "calendarfile.h"
#include "icsimport.h"
#include "safefile.h"

namespace {

void check(bool ok)
{
    if (!ok) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    // The tool never hands libical more than the safe reader's limit.
    if (size > maxConfigFileBytes) return 0;
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const IcsImport r = importIcs(bytes, IcsRange{"2026-01-01", "2030-12-31"});
    check(r.ok() || (r.entries.empty() && r.warnings.empty()));
    for (std::size_t i = 0; i < r.entries.size(); ++i) {
        const Holiday& h = r.entries[i];
        check(isDayKey(h.start) && isDayKey(h.end) && h.start <= h.end);
        check(!h.name.empty() && characterCount(h.name) <= maxNameCharacters);
        check(i == 0 || r.entries[i - 1].start <= h.start);
    }
    const CalendarDecode decoded = decodeCalendar(calendarJson(r.entries), CalendarDates::Strict);
    check(decoded.ok() && decoded.holidays == r.entries);
    importIcs(bytes);  // no range: the rules' own ends and the step budget bound it
    return 0;
}
