// SPDX-License-Identifier: GPL-3.0-or-later
#include "staterender.h"

#include <algorithm>
#include <cstdio>

#include <nlohmann/json.hpp>

#include "textescape.h"

namespace {

// Turns a computed clock state into output, either one line of JSON or a block of German text.
// Both stateJson overloads start from stateObject, so they agree on shared keys and order, and one
// appends its offset before dumping. stateText takes its values from the same state, but asks the
// SchoolClock for the Berlin date and the period's range. Nothing is kept between calls.
std::string twoDigits(int v)
{
    char buf[16];
    // Pads but never cuts: 5 gives "05", 125 gives "125".
    std::snprintf(buf, sizeof buf, "%02d", v);
    return buf;
}

}  // namespace

namespace {

nlohmann::ordered_json stateObject(std::string_view input, const ClockState& state)
{
    // The ordered variant keeps insertion order, so the order of these assignments is the order in
    // the output.
    nlohmann::ordered_json j;
    j["instant"] = std::string(input);
    j["time"] = state.time;
    j["status"] = state.status;
    // Tests presence, not value: index 0 is written as 0, not null. Both branches are wrapped
    // because a number and nullptr share no common type.
    j["index"] =
        state.index ? nlohmann::ordered_json(*state.index) : nlohmann::ordered_json(nullptr);
    j["remaining"] = state.remaining ? nlohmann::ordered_json(*state.remaining)
                                     : nlohmann::ordered_json(nullptr);
    // nlohmann prints doubles in the shortest form that reads back exactly.
    j["progress"] = state.progress;
    j["label"] = state.label;
    j["next"] = state.next;
    j["calendar"] = state.calendar;
    j["greeting"] = state.greeting;
    return j;
}

}  // namespace

std::string stateJson(std::string_view input, const ClockState& state)
{
    // -1 keeps everything on one line and false leaves umlauts unescaped. The default error
    // handler would throw on invalid UTF-8 instead of replacing it.
    return stateObject(input, state)
        .dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

std::string stateJson(std::string_view input, const ClockState& state, int bellOffset)
{
    nlohmann::ordered_json j = stateObject(input, state);
    j["bellOffset"] = bellOffset;
    return j.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

// The input as given and the message about it.
// NOLINTNEXTLINE(bugprone-easily-swappable-parameters)
std::string errorJson(std::string_view input, std::string_view error)
{
    nlohmann::ordered_json j;
    j["instant"] = std::string(input);
    j["error"] = std::string(error);
    return j.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

std::string stateText(std::string_view input, Instant instant, const ClockState& state,
                      const SchoolClock& clock)
{
    // Only what the window shows at that instant: while a countdown runs its
    // label, time left and bar, and no greeting; otherwise the greeting in
    // their place. The period's times only while there is a period.
    std::string out;
    out += "Zeitpunkt: " + escapeControls(input) +
           " (Berlin: " + clock.format(instant, "EEE, dd.MM.yyyy, HH:mm:ss zzz") + ")\n";
    // Four characters are split, "0745" becoming "07:45"; any other length, empty included, is
    // printed unchanged.
    const std::string time =
        state.time.size() == 4 ? state.time.substr(0, 2) + ":" + state.time.substr(2) : state.time;
    out += "Zeit: " + time + "\n";
    out += "Status: " + escapeControls(state.status) + "\n";
    if (state.index) {
        out += "Index: " + std::to_string(*state.index);
        const auto& periods = clock.plan().periods;
        // The sign is checked before the cast to size_t, where a negative index would become huge.
        // An index outside the plan still gets its line, without a range.
        if (*state.index >= 0 && *state.index < static_cast<int>(periods.size()))
            out += " (" + periods[static_cast<std::size_t>(*state.index)].range() + " Uhr)";
        out += "\n";
    }
    if (state.remaining) {
        // 3725 gives "1:02:05" and 3599 gives "59:59"; hours appear from 3600 on and are not
        // padded.
        const int r = *state.remaining;
        out += "Verbleibend: " +
               (r >= 3600 ? std::to_string(r / 3600) + ":" + twoDigits(r / 60 % 60) + ":" +
                                twoDigits(r % 60)
                          : twoDigits(r / 60) + ":" + twoDigits(r % 60)) +
               "\n";
        char pct[32];
        // Progress 0.4567 becomes "45.67", then "45,67".
        std::snprintf(pct, sizeof pct, "%.2f", state.progress * 100);
        std::string progress = pct;
        std::replace(progress.begin(), progress.end(), '.', ',');
        out += "Fortschritt: " + progress + " %\n";
        out += "Countdown: " + escapeControls(state.label) + "\n";
    }
    out += "Weiter: " + escapeControls(state.next) + "\n";
    out += "Kalender: " + escapeControls(state.calendar) + "\n";
    if (!state.remaining) out += "Gruß: " + escapeControls(state.greeting) + "\n";
    return out;
}
