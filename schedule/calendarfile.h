// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "datadir.h"
#include "holiday.h"

// The outcome of reading a calendar file: the holidays in file order, or a
// German message saying what is wrong and where. Never a partial list.
struct CalendarDecode {
    std::vector<Holiday> holidays;
    std::string error;     // empty on success
    bool missing = false;  // the file does not exist

    bool ok() const { return error.empty(); }
};

// How the dates of a calendar are taken. The shipped calendar is read as it
// always was (dates as text); an admin's file must hold real days.
enum class CalendarDates {
    AsText,  // the shipped file: dates are compared as text, never parsed
    Strict,  // a file from the configuration folders: every date a real day, yyyy-MM-dd
};

// Decodes the bytes of a calendar file: a JSON array of objects with the
// string members "Name", "Start" and "End" (other members ignored). Strict
// refuses the first Start or End, in file order, that is no real day
// ("Ferienkalender, Eintrag 4: „Start“ „03.08.2026“ ist kein Datum der Form
// JJJJ-MM-TT.").
CalendarDecode decodeCalendar(std::string_view bytes, CalendarDates dates = CalendarDates::AsText);

// Reads and decodes a file. A missing file gives "Ferienkalender fehlt im
// App-Paket.", an unreadable one the system's message.
CalendarDecode loadCalendarFile(const std::filesystem::path& file,
                                CalendarDates dates = CalendarDates::AsText);
