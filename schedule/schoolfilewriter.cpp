// SPDX-License-Identifier: GPL-3.0-or-later
#include "schoolfilewriter.h"

#include <algorithm>
#include <optional>

#include <nlohmann/json.hpp>

#include "schoolclock.h"
#include "schoolfile.h"

namespace {

// One top-level member of the original, as its bytes stand there.
struct Member {
    std::string name;        // decoded
    // Both views point into the text given to membersOf, so a Member must not outlive that text;
    // memberLines copies them into strings.
    std::string_view key;    // the key's text, quotes included
    std::string_view value;  // the value's text
};

bool isSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

// The end of the string token that starts at `at` (a '"'), past its closing quote.
std::size_t skipString(std::string_view s, std::size_t at)
{
    for (std::size_t i = at + 1; i < s.size(); ++i) {
        // The character after a backslash is passed over, so an escaped quote does not end the
        // token: in "a\"b" the backslash at 2 moves i to 3, the loop goes on at 4, and the quote
        // at 5 gives the result 6.
        if (s[i] == '\\')
            ++i;
        else if (s[i] == '"')
            return i + 1;
    }
    return s.size();
}

// The end of the value that starts at `at`.
std::size_t skipValue(std::string_view s, std::size_t at)
{
    if (at >= s.size()) return at;
    if (s[at] == '"') return skipString(s, at);
    if (s[at] == '{' || s[at] == '[') {
        // One counter serves both kinds of bracket, since in well-formed JSON they nest properly.
        int depth = 0;
        for (std::size_t i = at; i < s.size(); ++i) {
            if (s[i] == '"') {
                // A string is jumped as a whole so that brackets inside it do not count; the - 1
                // makes up for the loop's ++i.
                i = skipString(s, i) - 1;
            } else if (s[i] == '{' || s[i] == '[') {
                ++depth;
            } else if (s[i] == '}' || s[i] == ']') {
                if (--depth == 0) return i + 1;
            }
        }
        return s.size();
    }
    // A number, true, false or null ends at white space, a comma or the object's closing brace. A
    // ']' needs no test, as arrays are skipped whole above.
    std::size_t i = at;
    while (i < s.size() && !isSpace(s[i]) && s[i] != ',' && s[i] != '}') ++i;
    return i;
}

// The members of a top-level object in file order; the original decoded, so
// it is well-formed JSON and needs no checks beyond staying in bounds.
std::vector<Member> membersOf(std::string_view s)
{
    std::vector<Member> out;
    // A UTF-8 byte order mark is stepped over here and does not return in the output, which
    // writeSchoolFile starts with the brace.
    std::size_t i = s.starts_with("\xEF\xBB\xBF") ? 3 : 0;
    const auto space = [&] {
        while (i < s.size() && isSpace(s[i])) ++i;
    };
    space();
    if (i >= s.size() || s[i] != '{') return out;
    ++i;
    while (true) {
        space();
        if (i >= s.size() || s[i] != '"') return out;
        const std::size_t keyEnd = skipString(s, i);
        Member m;
        m.key = s.substr(i, keyEnd - i);
        m.name = nlohmann::json::parse(m.key).get<std::string>();
        i = keyEnd;
        space();
        if (i >= s.size() || s[i] != ':') return out;
        ++i;
        space();
        const std::size_t valueEnd = skipValue(s, i);
        m.value = s.substr(i, valueEnd - i);
        out.push_back(std::move(m));
        i = valueEnd;
        space();
        if (i >= s.size() || s[i] != ',') return out;
        ++i;
    }
}

// Umlauts stay readable, as ASCII escaping is off. Invalid UTF-8 becomes the replacement
// character; with the library's default handler dump would throw.
std::string jsonString(std::string_view text)
{
    return nlohmann::json(std::string(text))
        .dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

std::string periodsText(const std::vector<Slot>& periods)
{
    std::string out = "[";
    for (std::size_t i = 0; i < periods.size(); ++i) {
        const Slot& s = periods[i];
        // Entries are indented by four spaces and the closing bracket by two, to fit the two
        // spaces writeSchoolFile puts before each member.
        out += (i ? ",\n    " : "\n    ");
        out += "{\"Name\": " + jsonString(s.name) +
               ", \"Start\": " + jsonString(SchoolClock::hoursMinutes(s.start)) +
               ", \"End\": " + jsonString(SchoolClock::hoursMinutes(s.end));
        // The flags are written only when true, so an ordinary period has just its name and times.
        if (s.pause) out += ", \"Break\": true";
        if (s.canteen) out += ", \"Canteen\": true";
        out += "}";
    }
    return out + "\n  ]";
}

std::string eveEndsText(const std::vector<EveEnd>& ends)
{
    std::string out = "{";
    for (std::size_t i = 0; i < ends.size(); ++i)
        out += (i ? ", " : "") + jsonString(ends[i].entry) + ": " +
               jsonString(SchoolClock::hoursMinutes(ends[i].end));
    return out + "}";
}

std::string freeDaysText(const std::vector<Holiday>& days)
{
    if (days.empty()) return "[]";
    std::string out = "[";
    for (std::size_t i = 0; i < days.size(); ++i) {
        const Holiday& h = days[i];
        out += (i ? ",\n    " : "\n    ");
        out += "{\"Name\": " + jsonString(h.name) + ", \"Start\": " + jsonString(h.start) +
               ", \"End\": " + jsonString(h.end) + "}";
    }
    return out + "\n  ]";
}

}  // namespace

SchoolEdits SchoolEdits::of(const SchoolPlan& plan)
{
    // The values are matched by position, so their order must stay in step with SchoolEdits.
    return {plan.state, plan.periods, plan.eveEnds, plan.freeDays, plan.webUrl, plan.mail};
}

const std::vector<std::string_view>& schoolMemberOrder()
{
    // memberLines visits only these names, so a member not listed here would be lost on saving. A
    // new top-level member must be added here too.
    static const std::vector<std::string_view> order = {
        "State",    "Periods",     "SummerEveEnd", "EveEnd", "Plans",
        "Weekdays", "SpecialDays", "Coverage",     "WebURL", "MinistryHost",
        "Mail",     "Footer",      "FreeDays",     "Proxy",  "BellOffset"};
    return order;
}

namespace {

// What an edited member becomes: its new text, or nothing to leave it out.
struct Written {
    std::string_view name;
    // An empty optional removes the member, whereas a member with no Written entry at all keeps
    // its original text.
    std::optional<std::string> text;
};

bool hasMember(const std::vector<Member>& members, std::string_view name)
{
    return std::any_of(members.begin(), members.end(),
                       [&](const Member& m) { return m.name == name; });
}

// The members the edits change against `before`, the plan the original
// holds; an unchanged member keeps the original's bytes, and one at its
// shipped value that the original lacks stays out.
std::vector<Written> writtenMembers(const std::vector<Member>& members, const SchoolEdits& before,
                                    const SchoolEdits& edits)
{
    const SchoolEdits shipped = SchoolEdits::of(SchoolPlan{});
    const auto has = [&](std::string_view name) { return hasMember(members, name); };
    std::vector<Written> written;
    // Three cases: unchanged and in the file, no entry; at the shipped value and not in the file,
    // an entry without text; otherwise the new text. A WebURL set back to the shipped value is
    // therefore still written out if the file has that member.
    const auto edit = [&](std::string_view name, bool changed, bool isShipped, std::string text) {
        if (!changed && has(name)) return;  // the original's bytes stay
        written.push_back(
            {name, isShipped && !has(name) ? std::nullopt : std::optional(std::move(text))});
    };
    // Unlike the others, State is written even at its shipped value when the file lacks it.
    if (edits.state != before.state || !has("State"))
        written.push_back({"State", jsonString(edits.state)});
    edit("Periods", edits.periods != before.periods, edits.periods == shipped.periods,
         periodsText(edits.periods));
    if (edits.eveEnds != before.eveEnds) {
        // Changed eve ends are stored under EveEnd alone, so SummerEveEnd goes in the same step.
        // With unchanged ones neither gets an entry, and whichever the file holds stays.
        written.push_back({"SummerEveEnd", std::nullopt});
        // Only EveEnd counts here: if the file has just SummerEveEnd and the edit returns to the
        // shipped ends, both are left out.
        const bool isShipped = edits.eveEnds == shipped.eveEnds && !has("EveEnd");
        written.push_back(
            {"EveEnd", isShipped ? std::nullopt : std::optional(eveEndsText(edits.eveEnds))});
    }
    edit("WebURL", edits.webUrl != before.webUrl, edits.webUrl == shipped.webUrl,
         jsonString(edits.webUrl));
    edit("Mail", edits.mail != before.mail, edits.mail == shipped.mail, jsonString(edits.mail));
    // Clearing the list writes [] if the file has FreeDays, and adds nothing if it does not.
    edit("FreeDays", edits.freeDays != before.freeDays, edits.freeDays.empty(),
         freeDaysText(edits.freeDays));
    return written;
}

// The object's members in the order of schoolMemberOrder(), one line each:
// a written member's new text, any other's original bytes. The comments
// before the first member lead; each other one follows the member it
// followed.
std::vector<std::string> memberLines(const std::vector<Member>& members,
                                     const std::vector<Written>& written)
{
    const auto writtenOf = [&](std::string_view name) -> const Written* {
        for (const Written& w : written)
            if (w.name == name) return &w;
        return nullptr;
    };
    std::vector<std::string> lines;
    const auto commentsAfter = [&](std::optional<std::size_t> index) {
        // With members _a, State, _b, _c, Mail, no index yields _a, and State's index 1 yields _b
        // and _c before Mail stops the loop.
        for (std::size_t i = index ? *index + 1 : 0; i < members.size(); ++i) {
            if (!members[i].name.starts_with('_')) break;
            lines.push_back(std::string(members[i].key) + ": " + std::string(members[i].value));
        }
    };
    commentsAfter(std::nullopt);
    for (std::string_view name : schoolMemberOrder()) {
        const auto it = std::find_if(members.begin(), members.end(),
                                     [&](const Member& m) { return m.name == name; });
        const Written* w = writtenOf(name);
        if (w) {
            if (w->text) lines.push_back(jsonString(name) + ": " + *w->text);
        } else if (it != members.end()) {
            lines.push_back(std::string(it->key) + ": " + std::string(it->value));
        }
        // This runs even when the member itself was left out, so its comments survive the removal.
        if (it != members.end()) commentsAfter(static_cast<std::size_t>(it - members.begin()));
    }
    return lines;
}

}  // namespace

std::string writeSchoolFile(std::string_view original, const SchoolEdits& edits)
{
    const std::vector<Member> members = membersOf(original);
    // An empty original is decoded as an empty object, so the edits are then compared with the
    // shipped values.
    const SchoolDecode decoded = decodeSchool(original.empty() ? std::string_view("{}") : original);
    const SchoolEdits before = SchoolEdits::of(decoded.ok() ? decoded.plan : SchoolPlan{});
    const std::vector<std::string> lines =
        memberLines(members, writtenMembers(members, before, edits));
    std::string out = "{";
    // The separator goes before each line, which avoids a trailing comma: two lines A and B give
    // "{\n  A,\n  B\n}\n".
    for (std::size_t i = 0; i < lines.size(); ++i) out += (i ? ",\n  " : "\n  ") + lines[i];
    return out + (lines.empty() ? "}\n" : "\n}\n");
}
