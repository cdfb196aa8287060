// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// klingelwerk-info import-ics FILE.ics [--from DATE] [--to DATE] [--free-days]
// [--strict]: the all-day events of an iCalendar file as a calendar file on
// standard output, warnings on standard error. `argv[0]` is "import-ics".
// Exit status 0, 1 when the file cannot be read or is no iCalendar (or the
// output cannot be written), 2 for a wrong call and, with --strict, for
// warnings.
int runImportIcs(int argc, char** argv);

// The call's one line, for the tool's usage and help.
inline constexpr const char* kImportIcsUsage =
    "Aufruf: klingelwerk-info import-ics DATEI.ics [--from DATUM] [--to DATUM] [--free-days] "
    "[--strict]";
