// SPDX-License-Identifier: GPL-3.0-or-later
#include "icsimport.h"

#include <libical/ical.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <map>
#include <memory>
#include <set>
#include <utility>

#include <nlohmann/json.hpp>

#include "quoted.h"
#include "safefile.h"

namespace {

using Day = std::chrono::sys_days;

// Each expansion step costs a little; a file of many never-ending daily
// rules must not keep the tool busy for minutes. Real calendars need a few
// hundred steps.
constexpr long kStepBudget = 200000;
// Deeper nesting than VCALENDAR › VEVENT › VALARM and a little more is no
// calendar, and libical walks the tree recursively.
constexpr std::size_t kMaxDepth = 8;

// Maps ASCII letters alone and ignores the locale, so the bytes of a UTF-8 umlaut pass unchanged
// and the length stays the same.
char upper(char c)
{
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

// Without case for ASCII letters; other characters must match byte for byte, so
// "baden-württemberg" matches "Baden-Württemberg", but "Ü" does not match "ü".
bool startsWithNoCase(std::string_view s, std::string_view prefix)
{
    if (s.size() < prefix.size()) return false;
    for (std::size_t i = 0; i < prefix.size(); ++i)
        if (upper(s[i]) != upper(prefix[i])) return false;
    return true;
}

// The result points into the storage of `s`, so it must not outlive the string it was taken from.
// Text of blanks alone gives an empty view.
std::string_view trimmed(std::string_view s)
{
    const auto first = s.find_first_not_of(" \t");
    if (first == std::string_view::npos) return {};
    return s.substr(first, s.find_last_not_of(" \t") - first + 1);
}

std::string upperName(std::string_view s)
{
    std::string out(trimmed(s));
    std::transform(out.begin(), out.end(), out.begin(), upper);
    return out;
}

// Zero-padded fields make the text sort in date order, which Importer::result() relies on when it
// compares Starts as strings. That holds for years of four digits, so keepInRange() asks
// writable() before it calls this.
std::string dayKey(Day d)
{
    const std::chrono::year_month_day ymd{d};
    char buf[16];
    std::snprintf(buf, sizeof buf, "%04d-%02u-%02u", static_cast<int>(ymd.year()),
                  static_cast<unsigned>(ymd.month()), static_cast<unsigned>(ymd.day()));
    return buf;
}

// Drops the time of day and the zone. Recurrence ids and exclusions that carry a time are
// therefore matched by their day alone.
Day toDay(const icaltimetype& t)
{
    return Day{std::chrono::year(t.year) / std::chrono::month(static_cast<unsigned>(t.month)) /
               std::chrono::day(static_cast<unsigned>(t.day))};
}

// The shape is checked before std::stoi sees the text. "2026-07-05" is cut at offsets 0, 5 and 8
// into 2026, 7 and 5. A range bound that fails the check becomes nullopt, which the Importer
// treats as an open side.
std::optional<Day> parseDayKey(const std::string& key)
{
    if (!isDayKey(key)) return std::nullopt;
    return Day{std::chrono::year(std::stoi(key.substr(0, 4))) /
               std::chrono::month(static_cast<unsigned>(std::stoi(key.substr(5, 2)))) /
               std::chrono::day(static_cast<unsigned>(std::stoi(key.substr(8, 2))))};
}

bool writable(Day d)
{
    const int y = static_cast<int>(std::chrono::year_month_day{d}.year());
    return y >= 1 && y <= 9999;
}

// ---- the structure check before libical --------------------------------

// Where each component of the file begins, in file order (libical keeps that
// order), for naming events by their line.
struct Layout {
    std::vector<std::pair<std::string, unsigned long>> components;  // depth ≥ 1: name, line
    std::string error;
};

// The logical lines of a file, one after another: BEGIN and END pair up
// and nest no deeper than kMaxDepth, and nothing stands outside the
// calendar.
class StructureCheck {
public:
    // Line `number` (unfolded); false at the first fault, which the layout's
    // error then tells.
    bool line(std::string_view logical, unsigned long number)
    {
        const std::string_view line = trimmed(logical);
        // Blank lines are fine anywhere, also before the first BEGIN. checkStructure() needs this
        // too: its first call passes an empty line with number 0.
        if (line.empty()) return true;
        if (!seenCalendar_) {
            if (upperName(line) != "BEGIN:VCALENDAR")
                return failWith("ist keine iCalendar-Datei (BEGIN:VCALENDAR fehlt)");
            // No return here: the same line goes on to begin() below, which puts VCALENDAR on the
            // stack.
            seenCalendar_ = true;
        }
        const std::string where = "Zeile " + std::to_string(number);
        if (startsWithNoCase(line, "BEGIN:"))
            return begin(upperName(line.substr(6)), where, number);
        if (startsWithNoCase(line, "END:")) return end(upperName(line.substr(4)), where);
        // The stack is empty again after END:VCALENDAR. A further BEGIN:VCALENDAR may follow
        // there, since that was handled above, but no other text.
        if (open_.empty())
            return failWith(where + ": Text außerhalb von BEGIN:VCALENDAR … END:VCALENDAR");
        // Property lines inside a component are not looked at; judging them is left to libical,
        // whose complaints parseErrors() collects.
        return true;
    }

    // After the last line: a calendar was there, and everything is closed.
    void finish()
    {
        if (!seenCalendar_) {
            layout_.error = "ist keine iCalendar-Datei (BEGIN:VCALENDAR fehlt)";
        } else if (!open_.empty()) {
            // Names the innermost open component. With VCALENDAR and VEVENT both open at the end
            // of the file, the message is about VEVENT and its line.
            layout_.error = "BEGIN:" + open_.back().first + " in Zeile " +
                            std::to_string(open_.back().second) +
                            " wird nicht beendet (END:" + open_.back().first + " fehlt)";
        }
    }

    // Moves the result out, so it can be called on an expiring check only; the object is of no use
    // afterwards.
    Layout layout() && { return std::move(layout_); }

private:
    // Returns false so that a caller can record the error and leave in one statement.
    bool failWith(std::string error)
    {
        layout_.error = std::move(error);
        return false;
    }

    bool begin(std::string name, const std::string& where, unsigned long number)
    {
        if (open_.empty() && name != "VCALENDAR")
            return failWith(where + ": BEGIN:" + name + " außerhalb von BEGIN:VCALENDAR");
        // Tested before the push: with eight components open, the ninth BEGIN is refused.
        if (open_.size() >= kMaxDepth)
            return failWith(where + ": mehr als " + std::to_string(kMaxDepth) +
                            " Ebenen ineinander (BEGIN:" + name + ")");
        // Runs before the push, so a VCALENDAR at the outermost level is not recorded.
        // Importer::numberComponents() leaves out the calendars in the same way, and the two lists
        // must stay in step or the warnings lose their line numbers.
        if (!open_.empty()) layout_.components.emplace_back(name, number);
        open_.emplace_back(std::move(name), number);
        return true;
    }

    // An END has to close the innermost open component. For BEGIN:VEVENT, BEGIN:VALARM, END:VEVENT
    // the message names VALARM and the line where it began.
    bool end(const std::string& name, const std::string& where)
    {
        if (open_.empty()) return failWith(where + ": END:" + name + " ohne BEGIN:" + name);
        if (open_.back().first != name)
            return failWith(where + ": END:" + name + ", aber BEGIN:" + open_.back().first +
                            " aus Zeile " + std::to_string(open_.back().second) +
                            " ist nicht beendet (END:" + open_.back().first + " fehlt)");
        open_.pop_back();
        return true;
    }

    Layout layout_;
    std::vector<std::pair<std::string, unsigned long>> open_;  // name, line
    bool seenCalendar_ = false;
};

// Works one line behind: whether a line is complete shows only when the next one does not continue
// it. `logical` gathers the unfolded text and `logicalLine` keeps the number of its first physical
// line, which is what the messages and the layout name.
Layout checkStructure(std::string_view text)
{
    StructureCheck check;
    unsigned long number = 0;
    std::string logical;
    unsigned long logicalLine = 0;
    std::size_t at = 0;
    while (at < text.size()) {
        std::size_t end = text.find('\n', at);
        // A last line without a newline counts as well; `at` then ends up past the text and the
        // loop stops.
        if (end == std::string_view::npos) end = text.size();
        std::string_view line = text.substr(at, end - at);
        at = end + 1;
        ++number;
        // Takes off the CR of a CRLF ending, so both kinds of line ending read alike.
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        // A line folded per RFC 5545 goes on after one space or tab.
        if (!line.empty() && (line.front() == ' ' || line.front() == '\t') && number > 1) {
            // Drops just the one fold character; further blanks belong to the value.
            logical.append(line.substr(1));
            continue;
        }
        // Checks the line before this one, which is now known to be complete. The first fault ends
        // the scan.
        if (!check.line(logical, logicalLine)) return std::move(check).layout();
        logical.assign(line);
        logicalLine = number;
    }
    // The last logical line is still pending after the loop. finish() runs only if that line
    // passed, since it would otherwise overwrite the more exact error with one about a missing
    // END.
    if (check.line(logical, logicalLine)) check.finish();
    return std::move(check).layout();
}

// ---- libical ------------------------------------------------------------

struct ComponentFree {
    // Freeing the root frees its whole tree, so the component pointers the Importer holds are
    // valid only as long as the root's Component.
    void operator()(icalcomponent* c) const { icalcomponent_free(c); }
};
using Component = std::unique_ptr<icalcomponent, ComponentFree>;

struct IteratorFree {
    void operator()(icalrecur_iterator* i) const { icalrecur_iterator_free(i); }
};

// libical's kinds of parse error in German words.
std::string errorKindText(icalparameter_xlicerrortype type)
{
    switch (type) {
        case ICAL_XLICERRORTYPE_COMPONENTPARSEERROR:
            return "Abschnitt nicht lesbar";
        case ICAL_XLICERRORTYPE_PROPERTYPARSEERROR:
            return "Eigenschaft nicht lesbar";
        case ICAL_XLICERRORTYPE_PARAMETERNAMEPARSEERROR:
            return "Parametername nicht lesbar";
        case ICAL_XLICERRORTYPE_PARAMETERVALUEPARSEERROR:
            return "Parameterwert nicht lesbar";
        case ICAL_XLICERRORTYPE_VALUEPARSEERROR:
            return "Wert nicht lesbar";
        case ICAL_XLICERRORTYPE_INVALIDITIP:
            return "ungültige iTIP-Angabe";
        case ICAL_XLICERRORTYPE_UNKNOWNVCALPROPERROR:
            return "unbekannte vCalendar-Eigenschaft";
        case ICAL_XLICERRORTYPE_MIMEPARSEERROR:
            return "MIME-Teil nicht lesbar";
        case ICAL_XLICERRORTYPE_VCALPROPPARSEERROR:
            return "vCalendar-Eigenschaft nicht lesbar";
        // Also taken for ICAL_XLICERRORTYPE_NONE, which parseErrors() passes when the error
        // carries no type.
        default:
            return "Fehler";
    }
}

// The property a libical error is about; its messages say "in DTEND property".
std::string errorProperty(std::string_view text)
{
    // For "... in DTEND property" this gives "DTEND". Text between the two marks that is not in
    // capitals, digits and hyphens gives an empty name. takesPlace() depends on the result: a date
    // property drops the event, while an empty or other name costs just a warning.
    const auto in = text.find("in ");
    const auto prop = text.find(" property");
    if (in == std::string_view::npos || prop == std::string_view::npos || prop <= in + 3) return {};
    std::string name(text.substr(in + 3, prop - in - 3));
    if (name.empty() || name.size() > 40 || !std::all_of(name.begin(), name.end(), [](char c) {
            return (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-';
        }))
        return {};
    return name;
}

struct ParseError {
    std::string property;  // empty when unknown
    std::string text;      // German
};

// libical does not give up on a line it cannot parse; it leaves an X-LIC-ERROR property in the
// component instead. Those are read here, so a bad line shows up as a warning rather than
// vanishing.
std::vector<ParseError> parseErrors(icalcomponent* c)
{
    std::vector<ParseError> errors;
    for (icalproperty* p = icalcomponent_get_first_property(c, ICAL_XLICERROR_PROPERTY); p;
         p = icalcomponent_get_next_property(c, ICAL_XLICERROR_PROPERTY)) {
        icalparameter* kind = icalproperty_get_first_parameter(p, ICAL_XLICERRORTYPE_PARAMETER);
        const auto type = kind ? icalparameter_get_xlicerrortype(kind) : ICAL_XLICERRORTYPE_NONE;
        const char* raw = icalproperty_get_xlicerror(p);
        ParseError e;
        e.property = errorProperty(raw ? raw : "");
        e.text =
            "libical: " + errorKindText(type) + (e.property.empty() ? "" : " (" + e.property + ")");
        errors.push_back(std::move(e));
    }
    return errors;
}

std::string text(const char* s)
{
    return s ? std::string(s) : std::string();
}

// Valid UTF-8 without control characters, on one line.
std::string cleanName(std::string_view raw)
{
    std::string s(raw);
    // The cast matters where char is signed: bytes from 0x80 up would be negative, pass for
    // control characters and destroy the umlauts.
    for (char& c : s)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) c = ' ';
    s = std::string(trimmed(s));
    // The way through JSON repairs the encoding: dump() with `replace` puts U+FFFD in place of
    // invalid UTF-8, and parsing the result gives back plain text.
    const std::string dumped =
        nlohmann::json(s).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    return nlohmann::json::parse(dumped).get<std::string>();
}

// Counts characters by their first byte, skipping UTF-8 continuation bytes (10xxxxxx), so no
// character is cut in half. "Für uns" cut to 3 stops at the space, byte 4, and gives "Für". Blanks
// left at the cut are trimmed.
std::string cutToCharacters(const std::string& s, std::size_t n)
{
    std::size_t count = 0;
    for (std::size_t i = 0; i < s.size(); ++i) {
        if ((static_cast<unsigned char>(s[i]) & 0xC0) != 0x80) {
            if (count == n) return std::string(trimmed(s.substr(0, i)));
            ++count;
        }
    }
    return s;
}

struct Found {
    Holiday entry;
    std::size_t order;  // the event's place in the file, for equal Starts
};

// Turns libical's tree into entries and warnings. The constructor matches components to lines and
// sets the range; calendar() then runs once for each VCALENDAR, and result() empties the object at
// the end. Moved days, the step budget, entries and warnings are shared by all calendars of a
// file. It keeps a reference to the layout and pointers into the tree, so both must outlive it.
class Importer {
public:
    Importer(const IcsRange& range, const Layout& layout, icalcomponent* root) : layout_(layout)
    {
        numberComponents(root);
        from_ = range.from ? parseDayKey(*range.from) : std::nullopt;
        to_ = range.to ? parseDayKey(*range.to) : std::nullopt;
    }

    void calendar(icalcomponent* cal)
    {
        for (const ParseError& e : parseErrors(cal))
            warnings_.push_back("Kalender: " + e.text + "; Zeile übergangen.");
        // Has to come before the loop: a replaced occurrence may stand after its series in the
        // file, and the series must already know the day to leave out. It also uses the same
        // component cursor of `cal` as the loop, so it cannot run inside it.
        collectMoved(cal);
        for (icalcomponent* c = icalcomponent_get_first_component(cal, ICAL_ANY_COMPONENT); c;
             c = icalcomponent_get_next_component(cal, ICAL_ANY_COMPONENT)) {
            const std::optional<unsigned long> line = nextLine(c);
            const icalcomponent_kind kind = icalcomponent_isa(c);
            if (kind == ICAL_VEVENT_COMPONENT) {
                event(c, line);
            } else if (kind != ICAL_VTIMEZONE_COMPONENT) {
                // Time zones only serve timed events; anything else is no free day.
                const char* name = icalcomponent_kind_to_string(kind);
                warnings_.push_back("Abschnitt " + std::string(name ? name : "?") +
                                    (line ? " (Zeile " + std::to_string(*line) + ")" : "") +
                                    ": kein Termin (VEVENT); übersprungen.");
            }
        }
    }

    // A stable sort by Start keeps entries of the same day in the order they were found, which is
    // file order for events and date order within a series.
    IcsImport result() &&
    {
        std::stable_sort(found_.begin(), found_.end(), [](const Found& a, const Found& b) {
            return a.entry.start < b.entry.start;
        });
        IcsImport r;
        for (Found& f : found_) r.entries.push_back(std::move(f.entry));
        r.warnings = std::move(warnings_);
        return r;
    }

private:
    // A plain lookup that advances nothing. Gives nullopt for each component once
    // numberComponents() has given up on the lines.
    std::optional<unsigned long> nextLine(icalcomponent* c) const
    {
        const auto it = lines_.find(c);
        if (it == lines_.end()) return std::nullopt;
        return it->second;
    }

    // libical keeps the components in file order; walked the same way, they
    // meet their BEGIN lines. A count or name that does not match leaves all
    // lines unknown rather than naming wrong ones.
    void numberComponents(icalcomponent* root)
    {
        std::vector<icalcomponent*> order;
        // Parent first, then its children, which is the order of the BEGIN lines: an event with an
        // alarm followed by a second event gives VEVENT, VALARM, VEVENT. The lambda gets itself as
        // `self` so that it can recurse.
        const auto walk = [&](auto& self, icalcomponent* c) -> void {
            for (icalcomponent* k = icalcomponent_get_first_component(c, ICAL_ANY_COMPONENT); k;
                 k = icalcomponent_get_next_component(c, ICAL_ANY_COMPONENT)) {
                order.push_back(k);
                self(self, k);
            }
        };
        // libical wraps several calendars in an XROOT component. The walk starts below each
        // calendar, because the layout does not list the calendars either.
        if (icalcomponent_isa(root) == ICAL_XROOT_COMPONENT) {
            for (icalcomponent* cal = icalcomponent_get_first_component(root, ICAL_ANY_COMPONENT);
                 cal; cal = icalcomponent_get_next_component(root, ICAL_ANY_COMPONENT))
                walk(walk, cal);
        } else {
            walk(walk, root);
        }
        if (order.size() != layout_.components.size()) return;
        for (std::size_t i = 0; i < order.size(); ++i) {
            const char* name = icalcomponent_kind_to_string(icalcomponent_isa(order[i]));
            if (name == nullptr || layout_.components[i].first != name) {
                // Lines already assigned are dropped too, since one mismatch puts the earlier
                // pairs in doubt.
                lines_.clear();
                return;
            }
            lines_.emplace(order[i], layout_.components[i].second);
        }
    }

    // Moved or changed occurrences are events of their own with the UID of
    // their series and the day they replace; the series leaves that day out.
    void collectMoved(icalcomponent* cal)
    {
        for (icalcomponent* c = icalcomponent_get_first_component(cal, ICAL_VEVENT_COMPONENT); c;
             c = icalcomponent_get_next_component(cal, ICAL_VEVENT_COMPONENT)) {
            icalproperty* rid = icalcomponent_get_first_property(c, ICAL_RECURRENCEID_PROPERTY);
            const char* uid = icalcomponent_get_uid(c);
            if (!rid || !uid) continue;
            const icaltimetype t = icalproperty_get_recurrenceid(rid);
            if (icaltime_is_null_time(t) || !icaltime_is_valid_time(t)) continue;
            // The status is not looked at, so a cancelled replacement counts as well: the series
            // leaves the day out here, takesPlace() drops the replacement, and the day yields no
            // entry.
            moved_.emplace(uid, toDay(t));
        }
    }

    // Warns that the event is left out, and why.
    void skip(const std::string& label, const std::string& why)
    {
        warnings_.push_back(label + ": " + why + "; übersprungen.");
    }
    // Lets a function that returns an optional warn and give up in one statement, whatever type
    // the optional holds.
    std::nullopt_t skipped(const std::string& label, const std::string& why)
    {
        skip(label, why);
        return std::nullopt;
    }

    // Each step that gives up has already written its warning, so this just returns. The dates are
    // read before the name is tested; an event with both faults is reported for its dates.
    void event(icalcomponent* c, std::optional<unsigned long> line)
    {
        const std::string name = cleanName(text(icalcomponent_get_summary(c)));
        const std::string label = eventLabel(c, name, line);
        if (!takesPlace(c, label)) return;
        const std::optional<icaltimetype> start = allDayStart(c, label);
        if (!start) return;
        const Day first = toDay(*start);
        const std::optional<Day> last = lastDay(c, first, label);
        if (!last) return;
        // The distance from first to last day, so 0 for a single day. Each occurrence ends at its
        // start plus this span.
        const std::chrono::days span = *last - first;

        if (name.empty()) return skip(label, "ohne Namen (SUMMARY fehlt oder ist leer)");
        const std::string entryName = shortName(name, label);

        std::vector<Day> starts;
        // RDATE alone makes a series too. An event with neither property goes straight to its one
        // day, and EXDATE is not consulted for it.
        const bool recurring = icalcomponent_get_first_property(c, ICAL_RRULE_PROPERTY) ||
                               icalcomponent_get_first_property(c, ICAL_RDATE_PROPERTY);
        if (!recurring) {
            starts.push_back(first);
        } else if (!expand(c, *start, span, label, starts)) {
            return;
        }
        keepInRange(starts, span, entryName, label, recurring);
    }

    // "Termin „Sommerferien“ (Zeile 12)"; the UID where the line is unknown.
    static std::string eventLabel(icalcomponent* c, const std::string& name,
                                  std::optional<unsigned long> line)
    {
        const std::string uid = text(icalcomponent_get_uid(c));
        std::string label = name.empty() ? "Termin ohne SUMMARY" : "Termin " + inQuotes(name);
        if (line)
            label += " (Zeile " + std::to_string(*line) + ")";
        else if (!uid.empty())
            label += " (UID " + inQuotes(cleanName(uid)) + ")";
        return label;
    }

    // Whether the event's dates could be read and it is not called off; a
    // warning for each other line libical could not read.
    bool takesPlace(icalcomponent* c, const std::string& label)
    {
        static constexpr std::array<std::string_view, 7> kDateProperties{
            "DTSTART", "DTEND", "DURATION", "RRULE", "EXDATE", "RDATE", "RECURRENCE-ID"};
        for (const ParseError& e : parseErrors(c)) {
            // Without a readable date or rule the entry could land on wrong days, so the whole
            // event goes. An unreadable line of another kind costs just that line.
            if (std::find(kDateProperties.begin(), kDateProperties.end(), e.property) !=
                kDateProperties.end()) {
                skip(label, e.text);
                return false;
            }
            warnings_.push_back(label + ": " + e.text + "; Zeile übergangen.");
        }
        if (icalcomponent_get_status(c) == ICAL_STATUS_CANCELLED) {
            skip(label, "abgesagt (STATUS:CANCELLED)");
            return false;
        }
        return true;
    }

    // DTSTART, a day without a time.
    std::optional<icaltimetype> allDayStart(icalcomponent* c, const std::string& label)
    {
        icalproperty* dtstart = icalcomponent_get_first_property(c, ICAL_DTSTART_PROPERTY);
        if (!dtstart) return skipped(label, "kein Datum (DTSTART fehlt)");
        const icaltimetype start = icalproperty_get_dtstart(dtstart);
        if (icaltime_is_null_time(start) || !icaltime_is_valid_time(start))
            return skipped(label, "kein Datum (DTSTART fehlt)");
        // Entries consist of whole days; an event with a time of day is reported and left out.
        if (!start.is_date) return skipped(label, "mit Uhrzeit, kein ganztägiger Termin");
        return start;
    }

    // The event's last day, from DTEND or DURATION in whole days; `first`
    // without either.
    std::optional<Day> lastDay(icalcomponent* c, Day first, const std::string& label)
    {
        // DTEND wins when both it and DURATION are present. Its day is exclusive: a start on 1
        // July with DTEND on 4 July ends on 3 July.
        if (icalproperty* dtend = icalcomponent_get_first_property(c, ICAL_DTEND_PROPERTY)) {
            const icaltimetype end = icalproperty_get_dtend(dtend);
            if (!end.is_date)
                return skipped(label, "Ende (DTEND) mit Uhrzeit zu einem ganztägigen Beginn");
            const Day exclusive = toDay(end);
            if (exclusive < first) return skipped(label, "Ende (DTEND) vor dem Beginn");
            // DTEND is the day after; some exports write the day itself for one day.
            return exclusive > first ? exclusive - std::chrono::days(1) : first;
        }
        if (icalproperty* dur = icalcomponent_get_first_property(c, ICAL_DURATION_PROPERTY)) {
            const icaldurationtype d = icalproperty_get_duration(dur);
            if (d.is_neg || d.hours || d.minutes || d.seconds)
                return skipped(label, "Dauer (DURATION) nicht in ganzen Tagen");
            // The first day is part of the duration: P1W is 7 days and ends 6 days after the
            // start. A duration of zero counts as one day.
            const long days = static_cast<long>(d.weeks) * 7 + d.days;
            if (days > 3660) return skipped(label, "Dauer (DURATION) länger als zehn Jahre");
            return days > 0 ? first + std::chrono::days(days - 1) : first;
        }
        return first;
    }

    // The entry's name: the kind of holiday the summary names, cut to the
    // length a name may have (with a warning).
    // The summary and the entry's label for the warning.
    // NOLINTNEXTLINE(bugprone-easily-swappable-parameters)
    std::string shortName(const std::string& name, const std::string& label)
    {
        // Reduced before it is measured, so a long summary made of a known kind, years and states
        // is not cut and gives no warning.
        std::string entryName = holidayKind(name);
        if (characterCount(entryName) > maxNameCharacters) {
            entryName = cutToCharacters(entryName, maxNameCharacters);
            warnings_.push_back(label + ": Name länger als " + std::to_string(maxNameCharacters) +
                                " Zeichen, gekürzt.");
        }
        return entryName;
    }

    // An entry for each start whose days touch the range.
    void keepInRange(const std::vector<Day>& starts, std::chrono::days span,
                     // The entry's name and its label for the warnings.
                     // NOLINTNEXTLINE(bugprone-easily-swappable-parameters)
                     const std::string& entryName, const std::string& label, bool recurring)
    {
        bool inRange = false;
        for (const Day s : starts) {
            const Day e = s + span;
            // Keeps an occurrence that overlaps the range even partly, with its full length: 20
            // July to 5 August stays whole for a range from 1 August.
            if ((from_ && e < *from_) || (to_ && s > *to_)) continue;
            // Set before the year check, so an occurrence refused there does not also bring the
            // warning about the range.
            inRange = true;
            if (!writable(s) || !writable(e)) {
                skip(label, "Tag außerhalb der Jahre 0001 bis 9999");
                continue;
            }
            found_.push_back({Holiday{entryName, dayKey(s), dayKey(e)}, order_++});
        }
        // One warning for the event, not one per start. It also comes when the exclusions have
        // left no start at all.
        if (!inRange)
            skip(label, recurring ? "keine Wiederholung im Zeitraum" : "außerhalb des Zeitraums");
    }

    // The days of a series' starts that the range can keep: [lo, hi], open
    // where unset.
    struct Window {
        std::optional<Day> lo;
        std::optional<Day> hi;
    };

    // The starting days of a series within the range (or the rule's own end),
    // without the days in EXDATE and those moved to events of their own.
    bool expand(icalcomponent* c, const icaltimetype& start, std::chrono::days span,
                const std::string& label, std::vector<Day>& starts)
    {
        const std::set<Day> excluded = excludedDays(c);
        const std::string uid = text(icalcomponent_get_uid(c));
        // A replacement event finds its own UID and day in moved_. Without this test, one that
        // keeps its original day, say with just a new name, would remove itself.
        const bool moved = icalcomponent_get_first_property(c, ICAL_RECURRENCEID_PROPERTY);
        std::set<Day> kept;
        // Every start passes through here, whether from DTSTART, RRULE or RDATE, so exclusions and
        // duplicates are dealt with in one place.
        const auto keep = [&](Day d) {
            if (excluded.contains(d) || (!moved && moved_.contains({uid, d}))) return;
            // A set, not a search of the list: a long series must stay linear.
            if (kept.insert(d).second) starts.push_back(d);
        };
        // DTSTART is an occurrence even if the rule does not produce it; if the rule does, the set
        // drops the second one.
        keep(toDay(start));

        icalproperty* rrule = icalcomponent_get_first_property(c, ICAL_RRULE_PROPERTY);
        // Asks for the property after the one just found. libical keeps that position in the
        // component, so no other property of `c` may be looked up in between.
        if (rrule && icalcomponent_get_next_property(c, ICAL_RRULE_PROPERTY))
            warnings_.push_back(label + ": mehrere RRULE, nur die erste gilt.");
        Window window{from_, to_};
        if (rrule && !ruleDays(icalproperty_get_rrule(rrule), start, span, label, window, keep))
            return false;
        // Must follow ruleDays(), which may have narrowed the window; RDATE days have to obey the
        // same limits.
        extraDays(c, span, label, window, keep);
        // RDATE days come after the rule's days and in any order, so the list is sorted again.
        std::sort(starts.begin(), starts.end());
        // The first day itself counts only where the range keeps it.
        std::erase_if(starts, [&](Day d) {
            // keep() took DTSTART before the window was final. An endless rule that began long
            // before the default years would otherwise leave its very first day in the result.
            return (window.lo && d + span < *window.lo) || (window.hi && d > *window.hi);
        });
        return true;
    }

    static std::set<Day> excludedDays(icalcomponent* c)
    {
        std::set<Day> excluded;
        for (icalproperty* p = icalcomponent_get_first_property(c, ICAL_EXDATE_PROPERTY); p;
             p = icalcomponent_get_next_property(c, ICAL_EXDATE_PROPERTY)) {
            const icaltimetype t = icalproperty_get_exdate(p);
            if (icaltime_is_valid_time(t) && !icaltime_is_null_time(t)) excluded.insert(toDay(t));
        }
        return excluded;
    }

    // The days of the RRULE through `keep`; a rule without end fills an open
    // side of the window with the default years. False after a skip.
    template <class Keep>
    bool ruleDays(const icalrecurrencetype& rule, const icaltimetype& start, std::chrono::days span,
                  const std::string& label, Window& window, const Keep& keep)
    {
        // Faster frequencies than daily make no sense for whole days and would use up the step
        // budget.
        switch (rule.freq) {
            case ICAL_YEARLY_RECURRENCE:
            case ICAL_MONTHLY_RECURRENCE:
            case ICAL_WEEKLY_RECURRENCE:
            case ICAL_DAILY_RECURRENCE:
                break;
            default:
                skip(label, "Wiederholung in Stunden, Minuten oder Sekunden");
                return false;
        }
        // Neither UNTIL nor COUNT: the rule never ends by itself. Only sides the caller left open
        // are filled, and expand() sees the change through the reference.
        if (icaltime_is_null_time(rule.until) && rule.count == 0) {
            if (!window.lo) window.lo = parseDayKey(std::string(icsOpenRecurrenceFrom));
            if (!window.hi) window.hi = parseDayKey(std::string(icsOpenRecurrenceTo));
        }
        const std::unique_ptr<icalrecur_iterator, IteratorFree> it(
            icalrecur_iterator_new(rule, start));
        if (!it) {
            skip(label, "Wiederholung (RRULE), die libical nicht auswerten kann");
            return false;
        }
        for (icaltimetype t = icalrecur_iterator_next(it.get()); !icaltime_is_null_time(t);
             t = icalrecur_iterator_next(it.get())) {
            // The budget belongs to the importer, not to the series: once it is used up, each
            // later rule stops at its first step and keeps just its DTSTART and RDATE days. What
            // was found before the break stays.
            if (--budget_ < 0) {
                warnings_.push_back(label + ": zu viele Wiederholungen; nach " +
                                    std::to_string(kStepBudget) + " abgebrochen.");
                break;
            }
            const Day d = toDay(t);
            // The iterator delivers days in ascending order, so nothing after this one can fall
            // within the window.
            if (window.hi && d > *window.hi) break;
            // Days before the window are stepped over, not jumped: COUNT counts from DTSTART and
            // must include them. They use up budget too. The span is added so that an occurrence
            // reaching into the window is kept.
            if (window.lo && d + span < *window.lo) continue;
            keep(d);
        }
        return true;
    }

    // The days of RDATE within the window through `keep`.
    template <class Keep>
    void extraDays(icalcomponent* c, std::chrono::days span, const std::string& label,
                   const Window& window, const Keep& keep)
    {
        for (icalproperty* p = icalcomponent_get_first_property(c, ICAL_RDATE_PROPERTY); p;
             p = icalcomponent_get_next_property(c, ICAL_RDATE_PROPERTY)) {
            const icaldatetimeperiodtype r = icalproperty_get_rdate(p);
            // Unlike a bad DTSTART, a bad RDATE costs just this one day and not the event.
            if (!r.time.is_date || !icaltime_is_valid_time(r.time)) {
                warnings_.push_back(label + ": RDATE ohne reines Datum übergangen.");
                continue;
            }
            const Day d = toDay(r.time);
            if ((!window.lo || d + span >= *window.lo) && (!window.hi || d <= *window.hi)) keep(d);
        }
    }

    const Layout& layout_;
    // Keyed by the address of the component in libical's tree; empty when the lines could not be
    // matched.
    std::map<const icalcomponent*, unsigned long> lines_;
    std::optional<Day> from_;
    std::optional<Day> to_;
    // UID and replaced day of each moved occurrence, gathered across the calendars handled so far.
    std::set<std::pair<std::string, Day>> moved_;
    std::vector<Found> found_;
    std::vector<std::string> warnings_;
    std::size_t order_ = 0;
    long budget_ = kStepBudget;
};

// ---- names --------------------------------------------------------------

constexpr std::array<std::string_view, 10> kKinds{
    "Sommerferien",  "Herbstferien",    "Weihnachtsferien", "Winterferien",    "Osterferien",
    "Pfingstferien", "Frühjahrsferien", "Halbjahresferien", "Faschingsferien", "Fastnachtsferien"};

// Longer names first, so that "Sachsen-Anhalt" is not read as "Sachsen".
constexpr std::array<std::string_view, 21> kStates{"Mecklenburg-Vorpommern",
                                                   "Baden-Württemberg",
                                                   "Baden-Wuerttemberg",
                                                   "Nordrhein-Westfalen",
                                                   "Schleswig-Holstein",
                                                   "Rheinland-Pfalz",
                                                   "Niedersachsen",
                                                   "Sachsen-Anhalt",
                                                   "Brandenburg",
                                                   "Thüringen",
                                                   "Thueringen",
                                                   "Saarland",
                                                   "Hamburg",
                                                   "Sachsen",
                                                   "Bayern",
                                                   "Berlin",
                                                   "Bremen",
                                                   "Hessen",
                                                   "Deutschland",
                                                   "bundesweit",
                                                   "NRW"};

// Compared with exact case, unlike the full names in kStates, so a small "be" or "he" in a summary
// is not taken for a state.
constexpr std::array<std::string_view, 16> kStateCodes{
    "BW", "BY", "BE", "BB", "HB", "HH", "HE", "MV", "NI", "NW", "RP", "SL", "SN", "ST", "SH", "TH"};

// Spaces and the punctuation between years and states ("2026/27", "(BY)",
// "Bayern, 2027", "– Hessen").
std::size_t separatorLength(std::string_view s)
{
    // Gives the length in bytes of one separator, not of a run; callers loop. The en dash is
    // tested apart because it takes several bytes in UTF-8.
    if (s.empty()) return 0;
    if (std::string_view(" \t,;:/()[].-").find(s.front()) != std::string_view::npos) return 1;
    if (s.starts_with("–")) return std::string_view("–").size();
    return 0;
}

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

// How long the word at the start of `s` is when it is a year or a state, else 0.
std::size_t yearOrStateLength(std::string_view s, bool afterYear)
{
    // A match must end at a separator or at the end of the text, so "Berliner" does not count as
    // "Berlin".
    const auto wordEnds = [&](std::size_t n) {
        return n == s.size() || separatorLength(s.substr(n)) > 0;
    };
    std::size_t digits = 0;
    while (digits < s.size() && isDigit(s[digits])) ++digits;
    // Two digits count only right after a year: "2026/27" is read as 2026, a slash and 27, while a
    // lone "27" gives 0.
    if ((digits == 4 || (digits == 2 && afterYear)) && wordEnds(digits)) return digits;
    if (digits > 0) return 0;
    // The order of the table matters because the hyphen is a separator: "Sachsen" would match in
    // "Sachsen-Anhalt", leave "Anhalt" as an unknown word, and holidayKind() would keep the full
    // summary.
    for (std::string_view state : kStates)
        if (startsWithNoCase(s, state) && wordEnds(state.size())) return state.size();
    for (std::string_view code : kStateCodes) {
        if (s.starts_with(code) && wordEnds(code.size())) return code.size();
        // The ISO form counts as one word: "DE-BY" gives 5.
        if (s.starts_with("DE-") && s.substr(3).starts_with(code) && wordEnds(3 + code.size()))
            return 3 + code.size();
    }
    return 0;
}

// ---- output -------------------------------------------------------------

std::string jsonString(const std::string& s)
{
    // With the default error handler, dump() throws on invalid UTF-8; `replace` writes U+FFFD
    // instead. The result includes the quotation marks.
    return nlohmann::json(s).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

// The lines between the brackets, shared by both output forms. JSON allows no comma after the last
// element, hence the test of the index.
std::string entryLines(const std::vector<Holiday>& entries)
{
    std::string out;
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const Holiday& h = entries[i];
        out += "  {\"Name\": " + jsonString(h.name) + ", \"Start\": " + jsonString(h.start) +
               ", \"End\": " + jsonString(h.end) + "}";
        out += i + 1 < entries.size() ? ",\n" : "\n";
    }
    return out;
}

}  // namespace

// Either sets `error` and returns no entries, or returns entries and warnings. The structure is
// checked before libical sees the text, which bounds the nesting for its recursion and gives
// messages with line numbers.
IcsImport importIcs(std::string_view bytes, const IcsRange& range)
{
    IcsImport r;
    // A UTF-8 byte order mark would stick to the first line, and BEGIN:VCALENDAR would not be
    // recognised.
    if (bytes.starts_with("\xEF\xBB\xBF")) bytes.remove_prefix(3);
    // libical takes a C string and would stop at the first null byte, silently losing the rest of
    // the calendar.
    if (bytes.find('\0') != std::string_view::npos) {
        r.error = "ist keine iCalendar-Datei (enthält Nullbytes)";
        return r;
    }
    const Layout layout = checkStructure(bytes);
    if (!layout.error.empty()) {
        r.error = layout.error;
        return r;
    }
    // A string_view need not end in a null byte, so the parser gets a copy that does.
    const std::string terminated(bytes);
    const Component root(icalparser_parse_string(terminated.c_str()));
    if (!root) {
        // icalerrno is global and tells about the latest failure, so it is read before any further
        // libical call.
        r.error = icalerrno == ICAL_NEWFAILED_ERROR
                      ? "libical kann die Datei nicht lesen (kein Speicher)"
                      : "libical kann die Datei nicht lesen (fehlerhafter Aufbau)";
        return r;
    }
    // Declared after `layout` and `root` and therefore destroyed before them, as its reference and
    // pointers require.
    Importer importer(range, layout, root.get());
    const icalcomponent_kind kind = icalcomponent_isa(root.get());
    if (kind == ICAL_VCALENDAR_COMPONENT) {
        importer.calendar(root.get());
    } else if (kind == ICAL_XROOT_COMPONENT) {
        // Several calendars after one another.
        for (icalcomponent* c =
                 icalcomponent_get_first_component(root.get(), ICAL_VCALENDAR_COMPONENT);
             c; c = icalcomponent_get_next_component(root.get(), ICAL_VCALENDAR_COMPONENT))
            importer.calendar(c);
    } else {
        r.error = "ist keine iCalendar-Datei (BEGIN:VCALENDAR fehlt)";
        return r;
    }
    return std::move(importer).result();
}

// Gives the bare kind only if everything after it is years, states and separators: "Winterferien
// (BY) 2026/27" becomes "Winterferien". One unknown word keeps the full summary, so "Sommerferien
// Hort" stays as it is. The kind itself must match in case and stand at the very beginning.
std::string holidayKind(std::string_view summary)
{
    for (std::string_view kind : kKinds) {
        if (!summary.starts_with(kind)) continue;
        std::string_view rest = summary.substr(kind.size());
        if (rest.empty()) return std::string(kind);
        if (separatorLength(rest) == 0) break;  // "Sommerferienbeginn"
        // Guards against a rest of separators alone: "Sommerferien -" names no year or state and
        // is returned unchanged.
        bool named = false;
        bool afterYear = false;
        while (!rest.empty()) {
            if (const std::size_t sep = separatorLength(rest)) {
                rest.remove_prefix(sep);
                continue;
            }
            const std::size_t n = yearOrStateLength(rest, afterYear);
            if (n == 0) return std::string(summary);
            // Lasts across separators until the next word: in "2026/27" it is still set at 27, but
            // a state in between clears it.
            afterYear = isDigit(rest.front());
            rest.remove_prefix(n);
            named = true;
        }
        return named ? std::string(kind) : std::string(summary);
    }
    return std::string(summary);
}

std::string calendarJson(const std::vector<Holiday>& entries)
{
    if (entries.empty()) return "[]\n";
    return "[\n" + entryLines(entries) + "]\n";
}

// A single member without the braces around it, so the text is not a JSON document by itself but
// belongs inside an object.
std::string freeDaysJson(const std::vector<Holiday>& entries)
{
    if (entries.empty()) return "\"FreeDays\": []\n";
    return "\"FreeDays\": [\n" + entryLines(entries) + "]\n";
}
