// SPDX-License-Identifier: GPL-3.0-or-later
#include "pins.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <memory>

#include <unicode/locid.h>
#include <unicode/timezone.h>
#include <unicode/unistr.h>

#include "berlin.h"

namespace pins {

bool zonePinTook(const std::string& tz)
{
    // localtime_r need not reread TZ by itself, so the zone is loaded here for the offset check
    // below.
    tzset();
    // An unknown TZ gives GMT in both ICU and the C library, which would agree.
    if (const std::string problem = berlin::zoneProblem(tz); !problem.empty()) {
        std::fprintf(stderr, "TZ=%s: %s\n", tz.c_str(), problem.c_str());
        return false;
    }
    // ICU detects its default zone once and keeps it, so a TZ set after that first use shows up
    // here as a mismatch.
    const std::unique_ptr<icu::TimeZone> def(icu::TimeZone::createDefault());
    icu::UnicodeString id;
    std::string defId;
    def->getID(id).toUTF8String(defId);
    if (defId != tz) {
        std::fprintf(stderr, "TZ=%s, but ICU's default zone is %s\n", tz.c_str(), defId.c_str());
        return false;
    }
    // The C library must agree with ICU's offset for the pinned zone in
    // winter and in summer.
    const std::unique_ptr<icu::TimeZone> pinned(
        icu::TimeZone::createTimeZone(icu::UnicodeString::fromUTF8(tz)));
    for (const std::time_t when :
         {std::time_t(1767225600), std::time_t(1783000000)}) {  // 2026-01-01, 2026-07-02
        std::tm local{};
        localtime_r(&when, &local);
        int32_t raw = 0;
        int32_t dst = 0;
        UErrorCode status = U_ZERO_ERROR;
        // ICU splits the offset into milliseconds, tm_gmtoff is the total in seconds: Berlin in
        // July gives 7200 * 1000 == 3600000 + 3600000.
        pinned->getOffset(static_cast<UDate>(when) * 1000.0, false, raw, dst, status);
        if (U_FAILURE(status) || local.tm_gmtoff * 1000 != raw + dst) {
            std::fprintf(stderr, "TZ=%s did not take: C library offset %ld s\n", tz.c_str(),
                         local.tm_gmtoff);
            return false;
        }
    }
    return true;
}

bool localePinTook(const std::string& lang)
{
    const std::string name = icu::Locale::getDefault().getName();
    // ICU's name has no encoding: "de_DE.UTF-8" is cut to "de_DE", and a name without a dot stays
    // whole.
    const std::string want = lang == "C" ? "en_US_POSIX" : lang.substr(0, lang.find('.'));
    if (name != want) {
        std::fprintf(stderr, "LC_ALL=%s, but ICU's default locale is %s\n", lang.c_str(),
                     name.c_str());
        return false;
    }
    return true;
}

bool pinZone(const std::string& tz)
{
    setenv("TZ", tz.c_str(), 1);
    return zonePinTook(tz);
}

bool pinZoneFromArguments(int& argc, char** argv)
{
    bool ok = true;
    for (int i = 1; i < argc; ++i) {
        if (std::strncmp(argv[i], "--zone=", 7) == 0) {
            // pinZone comes before ok, so a later --zone is still applied and reported after one
            // failed; the last one stays in TZ.
            ok = pinZone(argv[i] + 7) && ok;
            // Moving argc - i pointers brings argv's closing null along; --i then makes the loop
            // read the argument that slid into this slot.
            std::memmove(argv + i, argv + i + 1, sizeof(char*) * std::size_t(argc - i));
            --argc;
            --i;
        }
    }
    return ok;
}

bool environmentPinsTook()
{
    const char* tz = std::getenv("TZ");
    const char* lang = std::getenv("LC_ALL");
    // An empty TZ is still checked, while an empty LC_ALL counts as unset, as in the C library.
    if (tz && !zonePinTook(tz)) return false;
    if (lang && *lang && !localePinTook(lang)) return false;
    return true;
}

}  // namespace pins
