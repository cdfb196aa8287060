// SPDX-License-Identifier: GPL-3.0-or-later
#include "schoolfile.h"

#include <algorithm>
#include <chrono>
#include <span>
#include <tuple>

#include <unicode/stringoptions.h>
#include <unicode/unistr.h>
#include <nlohmann/json.hpp>

#include "civil.h"
#include "holiday.h"
#include "jsonbounds.h"
#include "quoted.h"
#include "safefile.h"
#include "schoolclock.h"

namespace {

// Ordered, so that the first unknown member named is the first in the file.
using json = nlohmann::ordered_json;

// A real school file holds some hundred values; the bounds of its lists
// allow some ten thousand (1,000 special days of up to 11 values each, 64
// plans of 24 periods); more only cost memory.
constexpr std::size_t maxValues = 32768;

// Members whose name begins with "_" are the admin's comments.
bool isComment(std::string_view name)
{
    return name.starts_with('_');
}

// Builds the document as nlohmann's own SAX parser does, but stops at the
// nesting and size limits.
class BoundedDom {
public:
    explicit BoundedDom(json& doc) : dom_(doc, false) {}

    std::string problem;  // set when a limit stopped the parse
    std::size_t position = 0;
    bool failed = false;
    std::string what;

    bool null() { return count() && dom_.null(); }
    bool boolean(bool v) { return count() && dom_.boolean(v); }
    bool number_integer(json::number_integer_t v) { return count() && dom_.number_integer(v); }
    bool number_unsigned(json::number_unsigned_t v) { return count() && dom_.number_unsigned(v); }
    bool number_float(json::number_float_t v, const json::string_t& s)
    {
        return count() && dom_.number_float(v, s);
    }
    bool string(json::string_t& v) { return count() && dom_.string(v); }
    bool binary(json::binary_t& v) { return count() && dom_.binary(v); }
    bool start_object(std::size_t n)
    {
        if (!push()) return false;
        keys_.emplace_back();
        return dom_.start_object(n);
    }
    // A member twice in one object: which one counts would be a guess.
    bool key(json::string_t& k)
    {
        if (!count()) return false;
        std::vector<std::string>& seen = keys_.back();
        if (isComment(k)) return dom_.key(k);  // ignored, so a repeat is no guess
        if (std::find(seen.begin(), seen.end(), k) != seen.end()) {
            problem = "fehlerhaft: „" + k + "“ steht doppelt in einem Objekt";
            return false;
        }
        seen.push_back(k);
        return dom_.key(k);
    }
    bool end_object()
    {
        --depth_;
        keys_.pop_back();
        return dom_.end_object();
    }
    bool start_array(std::size_t n) { return push() && dom_.start_array(n); }
    bool end_array()
    {
        --depth_;
        return dom_.end_array();
    }
    bool parse_error(std::size_t pos, const std::string&, const nlohmann::detail::exception& ex)
    {
        failed = true;
        position = pos;
        what = ex.what();
        return false;
    }

private:
    bool count()
    {
        if (++values_ <= maxValues) return true;
        problem = "mehr als " + std::to_string(maxValues) + " Werte";
        return false;
    }
    bool push()
    {
        if (!count()) return false;
        if (++depth_ <= maxJsonDepth) return true;
        problem = "zu tief verschachtelt (mehr als " + std::to_string(maxJsonDepth) + " Ebenen)";
        return false;
    }

    nlohmann::detail::json_sax_dom_parser<json> dom_;
    std::vector<std::vector<std::string>> keys_;  // per open object
    int depth_ = 0;
    std::size_t values_ = 0;
};

const char* typeName(const json& v)
{
    switch (v.type()) {
        case json::value_t::null:
            return "null";
        case json::value_t::boolean:
            return "ein Wahrheitswert";
        case json::value_t::string:
            return "eine Zeichenkette";
        case json::value_t::array:
            return "eine Liste";
        case json::value_t::object:
            return "ein Objekt";
        default:
            return "eine Zahl";
    }
}

// "HH:MM" or "H:MM" with hours 0..23 and minutes 00..59, as minutes.
std::optional<int> minutesOf(const std::string& s)
{
    const std::size_t colon = s.size() - 3;
    if ((s.size() != 4 && s.size() != 5) || s[colon] != ':') return std::nullopt;
    for (std::size_t i = 0; i < s.size(); ++i)
        if (i != colon && (s[i] < '0' || s[i] > '9')) return std::nullopt;
    const int h = colon == 1 ? s[0] - '0' : (s[0] - '0') * 10 + (s[1] - '0');
    const int m = (s[colon + 1] - '0') * 10 + (s[colon + 2] - '0');
    if (h > 23 || m > 59) return std::nullopt;
    return h * 60 + m;
}

bool isHostName(std::string_view h)
{
    if (h.empty() || h.size() > 253 || h.front() == '.' || h.back() == '.' || h.front() == '-')
        return false;
    return std::all_of(h.begin(), h.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
               c == '.' || c == '-';
    });
}

bool hasSpaceOrControl(std::string_view s)
{
    return std::any_of(s.begin(), s.end(),
                       [](char c) { return static_cast<unsigned char>(c) <= 0x20 || c == 0x7F; });
}

bool hasControl(std::string_view utf8)
{
    for (std::size_t i = 0; i < utf8.size(); ++i) {
        const auto c = static_cast<unsigned char>(utf8[i]);
        if (c < 0x20 || c == 0x7F) return true;
        // U+0080..U+009F, the C1 controls, are C2 80..C2 9F in UTF-8.
        if (c == 0xC2 && i + 1 < utf8.size() && static_cast<unsigned char>(utf8[i + 1]) < 0xA0)
            return true;
    }
    return false;
}

// What is wrong with a proxy address of the form
// scheme://[user[:password]@]host[:port][/], or nothing. The value holds a
// password, and the message goes onto the projector: it names the part that
// is wrong and quotes nothing of it: without an '@', what looks like the host
// may be a user name. The user part ends at the last '@', as a password may
// hold '@' itself.
std::optional<std::string> proxyProblem(std::string_view s)
{
    std::string_view rest;
    std::string_view scheme;
    for (std::string_view known : {"http://", "socks5://"})
        if (s.starts_with(known)) {
            scheme = known;
            rest = s.substr(known.size());
        }
    if (scheme.empty())
        return s.find("://") == std::string_view::npos
                   ? "vor dem Rechner fehlt „http://“ oder „socks5://“"
                   : "das Schema ist weder http noch socks5";
    if (hasSpaceOrControl(rest)) return "die Adresse enthält Leer- oder Steuerzeichen";
    std::string_view hostPort = rest;
    if (const auto at = rest.rfind('@'); at != std::string_view::npos) {
        const std::string_view user = rest.substr(0, at);
        if (user.find_first_of("/?#") != std::string_view::npos)
            return "Benutzername oder Passwort enthalten „/“, „?“ oder „#“; diese Zeichen "
                   "bitte als %2F, %3F und %23 schreiben";
        hostPort = rest.substr(at + 1);
    }
    if (hostPort.ends_with('/')) hostPort.remove_suffix(1);
    const auto slash = hostPort.find('/');
    std::string_view host = hostPort.substr(0, std::min(hostPort.find(':'), slash));
    if (host.empty()) return "der Rechnername fehlt";
    if (!isHostName(host))
        return "der Rechnername ist ungültig (erlaubt sind Buchstaben, Ziffern, „.“ und „-“)";
    if (slash != std::string_view::npos)
        return "nach dem Rechner folgt ein Pfad; erlaubt ist höchstens ein „/“ am Ende";
    if (host.size() == hostPort.size()) return std::nullopt;
    const std::string_view port = hostPort.substr(host.size() + 1);
    if (port.empty()) return "nach dem „:“ fehlt die Portnummer";
    if (!std::all_of(port.begin(), port.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return "die Portnummer ist keine Zahl";
    if (port.size() > 5 || std::stoi(std::string(port)) > 65535)
        return "die Portnummer ist größer als 65535";
    return std::nullopt;
}

// Case-blind Levenshtein distance of two ASCII names (other bytes compared
// as they are).
std::size_t distance(std::string_view a, std::string_view b)
{
    const auto lower = [](char c) {
        return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
    };
    std::vector<std::size_t> row(b.size() + 1);
    for (std::size_t j = 0; j <= b.size(); ++j) row[j] = j;
    for (std::size_t i = 1; i <= a.size(); ++i) {
        std::size_t diagonal = row[0];
        row[0] = i;
        for (std::size_t j = 1; j <= b.size(); ++j) {
            const std::size_t above = row[j];
            row[j] = std::min({row[j] + 1, row[j - 1] + 1,
                               diagonal + (lower(a[i - 1]) == lower(b[j - 1]) ? 0 : 1)});
            diagonal = above;
        }
    }
    return row[b.size()];
}

// German words an admin may write for a member, which no edit distance
// brings near the English name.
constexpr std::pair<std::string_view, std::string_view> synonyms[] = {
    {"Bundesland", "State"},   {"Land", "State"},
    {"Stunden", "Periods"},    {"Zeiten", "Periods"},
    {"Beginn", "Start"},       {"Begin", "Start"},
    {"Anfang", "Start"},       {"Von", "Start"},
    {"Ende", "End"},           {"Bis", "End"},
    {"Pause", "Break"},        {"Mensa", "Canteen"},
    {"Mensazeit", "Canteen"},  {"Fusszeile", "Footer"},
    {"Fußzeile", "Footer"},    {"Abdeckung", "Coverage"},
    {"EMail", "Mail"},         {"E-Mail", "Mail"},
    {"FreieTage", "FreeDays"},
};
using Synonyms = std::span<const std::pair<std::string_view, std::string_view>>;
// The same for the week's members and the weekdays.
constexpr std::pair<std::string_view, std::string_view> weekSynonyms[] = {
    {"Wochentage", "Weekdays"}, {"Pläne", "Plans"},
    {"Plaene", "Plans"},        {"Sondertage", "SpecialDays"},
    {"Datum", "Date"},          {"Tag", "Date"},
    {"Schluss", "EndAfter"},    {"Montag", "Mo"},
    {"Dienstag", "Di"},         {"Mittwoch", "Mi"},
    {"Donnerstag", "Do"},       {"Freitag", "Fr"},
};

// The known name a typo most likely meant, or nothing when none is close:
// a synonym, else the nearest name by case-blind edit distance, at most 1
// for names of up to four letters and 2 for longer ones (ties: the first in
// the list). Names the admin chose (plans) take no synonyms.
std::optional<std::string_view> nearestName(std::string_view name,
                                            std::span<const std::string_view> known,
                                            bool withSynonyms = true)
{
    for (const Synonyms table : {Synonyms(synonyms), Synonyms(weekSynonyms)})
        for (const auto& [word, meant] : table)
            if (withSynonyms && distance(name, word) == 0 &&
                std::find(known.begin(), known.end(), meant) != known.end())
                return meant;
    const std::size_t limit = name.size() <= 4 ? 1 : 2;
    std::optional<std::string_view> best;
    std::size_t bestDistance = limit + 1;
    for (std::string_view k : known)
        if (const std::size_t d = distance(name, k); d < bestDistance) {
            best = k;
            bestDistance = d;
        }
    return best;
}

constexpr std::string_view topMembers[] = {"State",    "Periods",      "SummerEveEnd", "Coverage",
                                           "WebURL",   "MinistryHost", "Mail",         "Proxy",
                                           "Footer",   "FreeDays",     "EveEnd",       "Plans",
                                           "Weekdays", "SpecialDays",  "BellOffset"};
// The members an unknown name's message lists: a school that never aligns
// its bell need not read of it there, and the list stays as admins know it.
constexpr std::span<const std::string_view> listedTopMembers = std::span(topMembers).first(14);
constexpr std::string_view periodMembers[] = {"Name", "Start", "End", "Break", "Canteen"};
constexpr std::string_view coverageMembers[] = {"Start", "End"};
constexpr std::string_view freeDayMembers[] = {"Name", "Start", "End"};
constexpr std::string_view weekdayMembers[] = {"Mo", "Di", "Mi", "Do", "Fr"};
constexpr std::string_view specialDayMembers[] = {"Name", "Date", "Start",
                                                  "End",  "Plan", "EndAfter"};
// The regular plan's member; a named plan of that name would be ambiguous.
constexpr std::string_view regularPlan = "Periods";

// The state for "BY", "by", "Bayern" or "BAYERN"; empty when none.
std::string stateCode(const std::string& s)
{
    static constexpr std::array<const char*, 16> codes = {"BW", "BY", "BE", "BB", "HB", "HH",
                                                          "HE", "MV", "NI", "NW", "RP", "SL",
                                                          "SN", "ST", "SH", "TH"};
    const icu::UnicodeString given = icu::UnicodeString::fromUTF8(s);
    for (const char* code : codes)
        if (given.caseCompare(icu::UnicodeString::fromUTF8(code), U_FOLD_CASE_DEFAULT) == 0 ||
            given.caseCompare(icu::UnicodeString::fromUTF8(stateName(code)), U_FOLD_CASE_DEFAULT) ==
                0)
            return code;
    return {};
}

class Checker {
public:
    Checker(const json& doc, std::string_view label, SchoolDecode& out)
        : doc_(doc), label_(label), out_(out)
    {
    }

    void run()
    {
        if (!doc_.is_object())
            return fail(label_ + " muss ein JSON-Objekt sein, ist aber " + typeName(doc_) + ".");
        // A typo would otherwise leave the shipped value in force unnoticed;
        // it comes first, as it is the likely cause of any later problem.
        unknownMembers(doc_, label_ + ": ", topMembers, listedTopMembers);
        // The members in this order; the first error ends the check.
        using Step = void (Checker::*)();
        static constexpr Step steps[] = {
            &Checker::state,    &Checker::periods,      &Checker::plans,    &Checker::eveEnds,
            &Checker::weekdays, &Checker::coverage,     &Checker::freeDays, &Checker::specialDays,
            &Checker::webUrl,   &Checker::ministryHost, &Checker::mail,     &Checker::proxy,
            &Checker::footer,   &Checker::bellOffset,
        };
        for (const Step step : steps) {
            if (!ok()) return;
            (this->*step)();
        }
    }

private:
    bool ok() const { return out_.error.empty(); }
    void fail(std::string text)
    {
        if (ok()) out_.error = std::move(text);
    }
    std::string at(std::string_view member) const
    {
        return label_ + ", " + inQuotes(member) + ": ";
    }
    static std::string notATime(const std::string& s)
    {
        return inQuotes(quotedPart(s)) + " ist keine Uhrzeit der Form HH:MM.";
    }

    // The member's value; null when the file does not have it.
    const json* value(const char* name) const
    {
        const auto it = doc_.find(name);
        return it == doc_.end() ? nullptr : &*it;
    }

    void state()
    {
        const json* v = text("State");
        if (!v) return;
        const std::string s = v->get<std::string>();
        const std::string code = stateCode(s);
        if (code.empty())
            return fail(at("State") + inQuotes(quotedPart(s)) +
                        " ist kein Bundesland; erlaubt sind BW, BY, BE, BB, HB, HH, HE, MV, "
                        "NI, NW, RP, SL, SN, ST, SH, TH.");
        out_.plan.state = code;
    }

    void periods()
    {
        const json* list = value("Periods");
        if (!list) return;
        if (auto read = slots(*list, label_ + ", „Periods“")) out_.plan.periods = std::move(*read);
    }

    void webUrl()
    {
        const json* v = text("WebURL");
        if (!v) return;
        const std::string s = v->get<std::string>();
        if (!s.starts_with("https://") || s.size() == 8 || hasSpaceOrControl(s))
            return fail(at("WebURL") + inQuotes(s) + " ist keine https-Adresse.");
        out_.plan.webUrl = s;
    }

    void ministryHost()
    {
        const json* v = text("MinistryHost");
        if (!v) return;
        const std::string s = v->get<std::string>();
        if (!isHostName(s))
            return fail(at("MinistryHost") + inQuotes(s) +
                        " ist kein Rechnername (z. B. www.km.bayern.de).");
        out_.plan.ministryHost = s;
    }

    void mail()
    {
        const json* v = text("Mail");
        if (!v) return;
        const std::string s = v->get<std::string>();
        const auto a = s.find('@');
        if (!s.empty() && (a == std::string::npos || a == 0 || a + 1 == s.size() ||
                           s.find('@', a + 1) != std::string::npos || hasSpaceOrControl(s)))
            return fail(at("Mail") + inQuotes(s) + " ist keine Mail-Adresse.");
        out_.plan.mail = s;
    }

    void proxy()
    {
        const json* v = text("Proxy");
        if (!v) return;
        const std::string s = v->get<std::string>();
        if (const auto problem = proxyProblem(s))
            return fail(at("Proxy") +
                        "keine Proxy-Adresse der Form http://rechner:port oder "
                        "socks5://rechner:port – " +
                        *problem + ".");
        out_.plan.proxy = s;
    }

    void footer()
    {
        const json* v = text("Footer");
        if (!v) return;
        const std::string s = v->get<std::string>();
        if (characterCount(s) > maxFooterCharacters)
            return fail(at("Footer") + "länger als " + std::to_string(maxFooterCharacters) +
                        " Zeichen.");
        if (hasControl(s))
            return fail(at("Footer") +
                        "enthält ein Steuerzeichen (etwa einen Zeilenumbruch); die Fußzeile "
                        "ist eine Zeile.");
        out_.plan.footer = s;
    }

    // The first member of `object` not in `known`, as an error after
    // `where`; members beginning with '_' are the file's comments.
    void unknownMembers(const json& object, const std::string& where,
                        std::span<const std::string_view> known)
    {
        unknownMembers(object, where, known, known);
    }
    void unknownMembers(const json& object, const std::string& where,
                        // Known and listed are one list at every call but one.
                        // NOLINTNEXTLINE(bugprone-easily-swappable-parameters)
                        std::span<const std::string_view> known,
                        std::span<const std::string_view> listed)
    {
        for (const auto& [k, v] : object.items()) {
            if (k.starts_with('_') || std::find(known.begin(), known.end(), k) != known.end())
                continue;
            std::string text = where + inQuotes(quotedPart(k)) + " ist kein Eintrag der Schuldatei";
            if (const auto meant = nearestName(k, known)) {
                text += " – gemeint ist wohl " + inQuotes(*meant) + "?";
            } else {
                text += "; bekannt sind ";
                for (std::size_t i = 0; i < listed.size(); ++i)
                    text += (i ? ", " : "") + inQuotes(listed[i]);
                text += ".";
            }
            return fail(text);
        }
    }

    // Whole seconds only: the countdown then turns on the clock's own ticks.
    void bellOffset()
    {
        const auto it = doc_.find("BellOffset");
        if (it == doc_.end()) return;
        if (!it->is_number_integer())
            return fail(at("BellOffset") + "keine ganze Zahl von Sekunden, sondern " +
                        (it->is_number() ? std::string("eine Zahl mit Nachkommastellen")
                                         : std::string(typeName(*it))) +
                        ".");
        constexpr long long limit = 600;
        const bool inRange = it->is_number_unsigned()
                                 ? it->get<unsigned long long>() <= limit
                                 : it->get<long long>() >= -limit && it->get<long long>() <= limit;
        if (!inRange)
            return fail(at("BellOffset") + it->dump() +
                        " liegt nicht zwischen –600 und 600 Sekunden (höchstens 10 Minuten).");
        out_.plan.bellOffset = static_cast<int>(it->get<long long>());
    }

    // The member as a string, null when absent; an error for another type.
    const json* text(const char* member)
    {
        const auto it = doc_.find(member);
        if (it == doc_.end()) return nullptr;
        if (!it->is_string()) {
            fail(at(member) + "keine Zeichenkette, sondern " + typeName(*it) + ".");
            return nullptr;
        }
        return &*it;
    }

    // fail() for a reader that returns an optional value: its nothing.
    std::nullopt_t failed(std::string text)
    {
        fail(std::move(text));
        return std::nullopt;
    }

    // A list at `where` of at most `most` entries; an error otherwise.
    void boundedList(const json& list, const std::string& where, std::size_t most)
    {
        if (!list.is_array()) return fail(where + ": keine Liste, sondern " + typeName(list) + ".");
        if (list.size() > most)
            return fail(where + ": " + std::to_string(list.size()) + " Einträge; höchstens " +
                        std::to_string(most) + ".");
    }

    // An object at `where` with none but the `known` members; an error
    // otherwise.
    void knownObject(const json& object, const std::string& where,
                     std::span<const std::string_view> known)
    {
        if (!object.is_object())
            return fail(where + ": kein Objekt, sondern " + typeName(object) + ".");
        unknownMembers(object, where + ": ", known);
    }

    // The members of `entry` that must be there as strings, into their
    // fields; an error for the first one absent or of another type.
    void requiredTexts(const json& e, const std::string& entry,
                       std::initializer_list<std::pair<const char*, std::string*>> members)
    {
        for (const auto& [name, field] : members) {
            const auto it = e.find(name);
            if (it == e.end()) return fail(entry + ": " + inQuotes(name) + " fehlt.");
            if (!it->is_string())
                return fail(entry + ", " + inQuotes(name) + ": keine Zeichenkette, sondern " +
                            typeName(*it) + ".");
            *field = it->get<std::string>();
        }
    }

    // A bell plan ("Periods" or one of "Plans") at `where`; nothing after an
    // error.
    std::optional<std::vector<Slot>> slots(const json& list, const std::string& where)
    {
        boundedList(list, where, maxPeriods);
        if (!ok()) return std::nullopt;
        if (list.empty()) return failed(where + ": die Liste ist leer.");
        std::vector<Slot> out;
        for (std::size_t i = 0; i < list.size(); ++i) {
            std::optional<Slot> s = slot(list[i], where + ", Eintrag " + std::to_string(i + 1),
                                         out.empty() ? nullptr : &out.back());
            if (!s) return std::nullopt;
            out.push_back(std::move(*s));
        }
        if (std::all_of(out.begin(), out.end(), [](const Slot& s) { return s.pause; }))
            return failed(where + ": keine Unterrichtsstunde, nur Pausen.");
        return out;
    }

    // An entry of a bell plan, which follows `before` (the entry above it)
    // without a gap; nothing after an error.
    std::optional<Slot> slot(const json& e, const std::string& entry, const Slot* before)
    {
        knownObject(e, entry, periodMembers);
        if (!ok()) return std::nullopt;
        Slot s;
        std::string start;
        std::string end;
        requiredTexts(e, entry, {{"Name", &s.name}, {"Start", &start}, {"End", &end}});
        if (!ok()) return std::nullopt;
        if (s.name.empty()) return failed(entry + ", „Name“: der Name ist leer.");
        if (characterCount(s.name) > maxNameCharacters)
            return failed(entry + ", „Name“: länger als " + std::to_string(maxNameCharacters) +
                          " Zeichen.");
        slotTimes(entry, start, end, s);
        if (!ok()) return std::nullopt;
        slotFlags(e, entry, s);
        if (!ok()) return std::nullopt;
        if (before && before->end != s.start)
            return failed(
                entry + ", „Start“: " + SchoolClock::hoursMinutes(s.start) +
                (s.start > before->end ? " lässt eine Lücke nach " : " überschneidet sich mit ") +
                inQuotes(before->name) + " (bis " + SchoolClock::hoursMinutes(before->end) +
                "); die Zeiten folgen lückenlos aufeinander, eine Lücke wird als "
                "Pause eingetragen.");
        return s;
    }

    // An entry's "Start" and "End", the end after the start.
    void slotTimes(const std::string& entry, const std::string& startText,
                   const std::string& endText, Slot& s)
    {
        const auto start = minutesOf(startText);
        if (!start) return fail(entry + ", „Start“: " + notATime(startText));
        const auto end = minutesOf(endText);
        if (!end) return fail(entry + ", „End“: " + notATime(endText));
        if (*end <= *start)
            return fail(entry + ", „End“: " + SchoolClock::hoursMinutes(*end) +
                        " liegt nicht nach dem Beginn " + SchoolClock::hoursMinutes(*start) + ".");
        s.start = *start;
        s.end = *end;
    }

    // An entry's "Break" and "Canteen", false when absent; the canteen's time
    // is a break's.
    void slotFlags(const json& e, const std::string& entry, Slot& s)
    {
        for (const auto& [name, field] : {std::pair{"Break", &s.pause}, {"Canteen", &s.canteen}}) {
            const auto it = e.find(name);
            if (it == e.end()) continue;
            if (!it->is_boolean())
                return fail(entry + ", " + inQuotes(name) +
                            ": kein Wahrheitswert (true oder false), sondern " + typeName(*it) +
                            ".");
            *field = it->get<bool>();
        }
        if (s.canteen && !s.pause)
            return fail(entry +
                        ", „Canteen“: die Mensazeit gilt nur für Pausen "
                        "(„Break“: true).");
    }

    // What is wrong with an entry's "Name" (the tail of its message), or
    // nothing; the notice shows it on one line.
    static std::optional<std::string> nameProblem(std::string_view name)
    {
        if (name.empty()) return "der Name ist leer";
        if (characterCount(name) > maxNameCharacters)
            return "länger als " + std::to_string(maxNameCharacters) + " Zeichen";
        if (hasControl(name))
            return "enthält ein Steuerzeichen (etwa einen Zeilenumbruch); der Name ist eine Zeile";
        return std::nullopt;
    }

    // The same for a name that is a member's key (a plan's, an entry's in
    // "EveEnd"), whose message cannot point at a member "Name".
    static std::optional<std::string> keyProblem(std::string_view name)
    {
        if (name.empty()) return "der Name ist leer";
        if (characterCount(name) > maxNameCharacters)
            return "der Name ist länger als " + std::to_string(maxNameCharacters) + " Zeichen";
        if (hasControl(name))
            return "der Name enthält ein Steuerzeichen (etwa einen Zeilenumbruch); der Name ist "
                   "eine Zeile";
        return std::nullopt;
    }

    void eveEnds()
    {
        const bool given = doc_.contains("EveEnd");
        if (given && doc_.contains("SummerEveEnd"))
            return fail(label_ +
                        ": „SummerEveEnd“ und „EveEnd“ stehen beide in der Datei; bitte nur eines "
                        "(ein „SummerEveEnd“ gehört als „Sommerferien“ in „EveEnd“).");
        if (given) return eveEndList(doc_["EveEnd"]);
        // With named plans an end belongs to the plan of each eve, which only
        // the day rules know; without them it must end a lesson of "Periods".
        const bool regularOnly =
            !doc_.contains("Plans") && !doc_.contains("Weekdays") && !doc_.contains("SpecialDays");
        SchoolPlan& p = out_.plan;
        const auto endsLesson = [&](int end) {
            return std::any_of(p.periods.begin(), p.periods.end(),
                               [&](const Slot& s) { return !s.pause && s.end == end; });
        };
        if (const json* v = text("SummerEveEnd")) {
            const auto m = minutesOf(v->get<std::string>());
            if (!m) return fail(at("SummerEveEnd") + notATime(v->get<std::string>()));
            if (regularOnly && !endsLesson(*m))
                return fail(at("SummerEveEnd") + SchoolClock::hoursMinutes(*m) +
                            " ist nicht das Ende einer Unterrichtsstunde.");
            p.eveEnds = {{"Sommerferien", *m}};
        } else if (ok() && regularOnly && doc_.contains("Periods")) {
            // The shipped 10:30 must still end a lesson of the school's plan.
            if (!endsLesson(p.eveEnds.front().end))
                return fail(label_ +
                            ": „SummerEveEnd“ fehlt; ohne es gilt 10:30, und das ist "
                            "nicht das Ende einer Unterrichtsstunde.");
        }
    }

    // {"<entry name>": "HH:MM", …}, in file order; replaces the default whole.
    void eveEndList(const json& object)
    {
        const std::string where = label_ + ", „EveEnd“";
        if (!object.is_object())
            return fail(where + ": kein Objekt, sondern " + typeName(object) + ".");
        std::vector<EveEnd> out;
        for (const auto& [name, value] : object.items()) {
            if (isComment(name)) continue;
            if (const auto problem = keyProblem(name))
                return fail(where + ", Eintrag " + std::to_string(out.size() + 1) + ": " +
                            *problem + ".");
            const std::string entry = where + ", " + inQuotes(quotedPart(name)) + ": ";
            if (!value.is_string())
                return fail(entry + "keine Zeichenkette, sondern " + typeName(value) + ".");
            const auto m = minutesOf(value.get<std::string>());
            if (!m) return fail(entry + notATime(value.get<std::string>()));
            out.push_back({name, *m});
        }
        out_.plan.eveEnds = std::move(out);
    }

    void plans()
    {
        const json* found = value("Plans");
        if (!found) return;
        const json& object = *found;
        const std::string where = label_ + ", „Plans“";
        if (!object.is_object())
            return fail(where + ": kein Objekt, sondern " + typeName(object) + ".");
        std::size_t count = 0;
        for (const auto& [name, list] : object.items()) count += isComment(name) ? 0 : 1;
        if (count > maxPlans)
            return fail(where + ": " + std::to_string(count) + " Pläne; höchstens " +
                        std::to_string(maxPlans) + ".");
        std::vector<NamedPlan> out;
        for (const auto& [name, list] : object.items()) {
            if (isComment(name)) continue;
            if (const auto problem = keyProblem(name))
                return fail(where + ", Plan " + std::to_string(out.size() + 1) + ": " + *problem +
                            ".");
            if (name == regularPlan)
                return fail(where +
                            ", „Periods“: so heißt schon der reguläre Plan; bitte einen anderen "
                            "Namen wählen.");
            auto periods = slots(list, where + ", " + inQuotes(quotedPart(name)));
            if (!periods) return;
            out.push_back({name, std::move(*periods)});
        }
        out_.plan.plans = std::move(out);
    }

    bool planKnown(const std::string& name) const
    {
        const std::vector<NamedPlan>& plans = out_.plan.plans;
        return std::any_of(plans.begin(), plans.end(),
                           [&](const NamedPlan& p) { return p.name == name; });
    }

    // The message's tail for a plan name that "Plans" does not hold.
    std::string unknownPlan(const std::string& name) const
    {
        std::string text = inQuotes(quotedPart(name)) + " ist kein Plan aus „Plans“";
        const std::vector<NamedPlan>& plans = out_.plan.plans;
        if (plans.empty()) return text + "; die Datei hat keine Pläne.";
        std::vector<std::string_view> names;
        names.reserve(plans.size());
        for (const NamedPlan& p : plans) names.emplace_back(p.name);
        if (const auto meant = nearestName(name, names, false))
            return text + " – gemeint ist wohl " + inQuotes(quotedPart(*meant)) + "?";
        text += "; bekannt sind ";
        for (std::size_t i = 0; i < names.size(); ++i)
            text += (i ? ", " : "") + inQuotes(quotedPart(names[i]));
        return text + ".";
    }

    // {"Mo": "<plan>", …}; an absent weekday keeps the regular plan.
    void weekdays()
    {
        const json* found = value("Weekdays");
        if (!found) return;
        const json& object = *found;
        const std::string where = label_ + ", „Weekdays“";
        if (!object.is_object())
            return fail(where + ": kein Objekt, sondern " + typeName(object) + ".");
        // No edit distance tells "So" from "Mo"; the weekend is named as such.
        for (const auto& [k, v] : object.items()) {
            if (isComment(k) || std::find(std::begin(weekdayMembers), std::end(weekdayMembers),
                                          k) != std::end(weekdayMembers))
                continue;
            for (std::string_view weekend : {"Sa", "So", "Samstag", "Sonnabend", "Sonntag"})
                if (distance(k, weekend) == 0)
                    return fail(where + ": " + inQuotes(k) +
                                " ist kein Schultag; bekannt sind „Mo“, „Di“, „Mi“, „Do“, „Fr“.");
            break;
        }
        unknownMembers(object, where + ": ", weekdayMembers);
        if (!ok()) return;
        std::array<std::string, 5> out{};
        for (const auto& [k, v] : object.items()) {
            if (isComment(k)) continue;
            const auto day = static_cast<std::size_t>(
                std::find(std::begin(weekdayMembers), std::end(weekdayMembers), k) -
                std::begin(weekdayMembers));
            const std::string entry = where + ", " + inQuotes(k) + ": ";
            if (!v.is_string())
                return fail(entry + "keine Zeichenkette, sondern " + typeName(v) + ".");
            const std::string name = v.get<std::string>();
            if (!planKnown(name)) return fail(entry + unknownPlan(name));
            out.at(day) = name;
        }
        out_.plan.weekdays = std::move(out);
    }

    // "01.06.2026" or "01.06.2026 – 05.06.2026".
    static std::string days(const SpecialDay& d)
    {
        return d.start == d.end ? dotted(d.start) : dotted(d.start) + " – " + dotted(d.end);
    }

    void specialDays()
    {
        const json* list = value("SpecialDays");
        if (!list) return;
        const std::string where = label_ + ", „SpecialDays“";
        boundedList(*list, where, maxSpecialDays);
        if (!ok()) return;
        std::vector<SpecialDay> out;
        out.reserve(list->size());
        for (std::size_t i = 0; i < list->size(); ++i) {
            std::optional<SpecialDay> d =
                specialDay((*list)[i], where + ", Eintrag " + std::to_string(i + 1));
            if (!d) return;
            out.push_back(std::move(*d));
        }
        specialDayOverlap(out, where);
        if (!ok()) return;
        out_.plan.specialDays = std::move(out);
    }

    // An entry of "SpecialDays": one day ("Date") or a stretch ("Start",
    // "End"), a plan of "Plans" and an early end; nothing after an error.
    std::optional<SpecialDay> specialDay(const json& e, const std::string& entry)
    {
        knownObject(e, entry, specialDayMembers);
        if (!ok()) return std::nullopt;
        const auto given = specialDayTexts(e, entry);
        if (!ok()) return std::nullopt;
        const auto& [name, date, start, end, plan, endAfter] = given;
        if (!name) return failed(entry + ": „Name“ fehlt.");
        if (const auto problem = nameProblem(*name))
            return failed(entry + ", „Name“: " + *problem + ".");
        specialDayDates(entry, date, start, end);
        if (!ok()) return std::nullopt;
        SpecialDay d;
        d.name = *name;
        d.start = date ? *date : *start;
        d.end = date ? *date : *end;
        if (d.end < d.start)
            return failed(entry + ", „End“: " + dotted(d.end) + " liegt vor dem Beginn " +
                          dotted(d.start) + ".");
        if (plan) {
            if (!planKnown(*plan)) return failed(entry + ", „Plan“: " + unknownPlan(*plan));
            d.plan = *plan;
        }
        if (endAfter) {
            d.endAfter = minutesOf(*endAfter);
            if (!d.endAfter) return failed(entry + ", „EndAfter“: " + notATime(*endAfter));
        }
        return d;
    }

    // The members of a special day in the order of specialDayMembers, each
    // a string when given; an error for one of another type.
    std::array<std::optional<std::string>, std::size(specialDayMembers)> specialDayTexts(
        const json& e, const std::string& entry)
    {
        std::array<std::optional<std::string>, std::size(specialDayMembers)> given;
        for (std::size_t m = 0; m < given.size(); ++m) {
            const auto it = e.find(specialDayMembers[m]);
            if (it == e.end()) continue;
            if (!it->is_string()) {
                fail(entry + ", " + inQuotes(specialDayMembers[m]) +
                     ": keine Zeichenkette, sondern " + typeName(*it) + ".");
                break;
            }
            given[m] = it->get<std::string>();
        }
        return given;
    }

    // Either "Date" or both "Start" and "End", each a real day.
    void specialDayDates(const std::string& entry, const std::optional<std::string>& date,
                         const std::optional<std::string>& start,
                         const std::optional<std::string>& end)
    {
        if (date && (start || end))
            return fail(entry + ": „Date“ steht zusammen mit " + inQuotes(start ? "Start" : "End") +
                        "; ein einzelner Tag steht unter „Date“, eine Zeitspanne unter "
                        "„Start“ und „End“.");
        if (!date && !start && !end)
            return fail(entry + ": „Date“ fehlt (oder „Start“ und „End“ für eine Zeitspanne).");
        if (!date && !start) return fail(entry + ": „Start“ fehlt.");
        if (!date && !end) return fail(entry + ": „End“ fehlt.");
        for (const auto& [name, day] : {std::pair{"Date", &date}, {"Start", &start}, {"End", &end}})
            if (*day && !isDayKey(**day))
                return fail(entry + ", " + inQuotes(name) + ": " + inQuotes(quotedPart(**day)) +
                            " ist kein Datum der Form JJJJ-MM-TT.");
    }

    // Two special days on one date: which one's rules count would be a
    // guess. The earliest shared date names the pair, in file order; up to
    // it the days in order of their start are disjoint, so each need only be
    // held against the one before.
    void specialDayOverlap(const std::vector<SpecialDay>& list, const std::string& where)
    {
        std::vector<std::size_t> byStart(list.size());
        for (std::size_t i = 0; i < byStart.size(); ++i) byStart[i] = i;
        std::sort(byStart.begin(), byStart.end(), [&](std::size_t a, std::size_t b) {
            return std::tie(list[a].start, a) < std::tie(list[b].start, b);
        });
        for (std::size_t k = 1; k < byStart.size(); ++k) {
            const std::size_t first = std::min(byStart[k - 1], byStart[k]);
            const std::size_t second = std::max(byStart[k - 1], byStart[k]);
            if (list[byStart[k]].start <= list[byStart[k - 1]].end)
                return fail(where + ", Eintrag " + std::to_string(second + 1) + ": " +
                            inQuotes(quotedPart(list[second].name)) + " (" + days(list[second]) +
                            ") überschneidet sich mit Eintrag " + std::to_string(first + 1) + ", " +
                            inQuotes(quotedPart(list[first].name)) + " (" + days(list[first]) +
                            "); an einem Tag gilt höchstens ein besonderer Tag.");
        }
    }

    void coverage()
    {
        const auto it = doc_.find("Coverage");
        if (it == doc_.end()) return;
        const std::string where = label_ + ", „Coverage“";
        knownObject(*it, where, coverageMembers);
        if (!ok()) return;
        std::string days[2] = {out_.plan.coverageStart, out_.plan.coverageEnd};
        int i = 0;
        for (const char* member : {"Start", "End"}) {
            const auto m = it->find(member);
            if (m != it->end()) {
                if (!m->is_string() || !isDayKey(m->get<std::string>()))
                    return fail(where + ", " + inQuotes(member) + ": " +
                                (m->is_string() ? inQuotes(quotedPart(m->get<std::string>()))
                                                : std::string(typeName(*m))) +
                                " ist kein Datum der Form JJJJ-MM-TT.");
                days[i] = m->get<std::string>();
            }
            ++i;
        }
        if (days[1] < days[0])
            return fail(where + ": Ende " + dotted(days[1]) + " liegt vor dem Beginn " +
                        dotted(days[0]) + ".");
        out_.plan.coverageStart = days[0];
        out_.plan.coverageEnd = days[1];
        out_.plan.coverageConfigured = true;
    }

    // Each entry as strictly as an admin's calendar file: a real day is the
    // only thing the clock's text comparison of dates gets right.
    void freeDays()
    {
        const json* list = value("FreeDays");
        if (!list) return;
        const std::string where = label_ + ", „FreeDays“";
        boundedList(*list, where, maxFreeDays);
        if (!ok()) return;
        std::vector<Holiday> out;
        out.reserve(list->size());
        for (std::size_t i = 0; i < list->size(); ++i) {
            std::optional<Holiday> h =
                freeDay((*list)[i], where + ", Eintrag " + std::to_string(i + 1));
            if (!h) return;
            out.push_back(std::move(*h));
        }
        out_.plan.freeDays = std::move(out);
    }

    std::optional<Holiday> freeDay(const json& e, const std::string& entry)
    {
        knownObject(e, entry, freeDayMembers);
        if (!ok()) return std::nullopt;
        Holiday h;
        requiredTexts(e, entry, {{"Name", &h.name}, {"Start", &h.start}, {"End", &h.end}});
        if (!ok()) return std::nullopt;
        if (const auto problem = nameProblem(h.name))
            return failed(entry + ", „Name“: " + *problem + ".");
        for (const auto& [name, day] : {std::pair{"Start", &h.start}, {"End", &h.end}})
            if (!isDayKey(*day))
                return failed(entry + ", " + inQuotes(name) + ": " + inQuotes(quotedPart(*day)) +
                              " ist kein Datum der Form JJJJ-MM-TT.");
        if (h.end < h.start)
            return failed(entry + ", „End“: " + dotted(h.end) + " liegt vor dem Beginn " +
                          dotted(h.start) + ".");
        return h;
    }

    const json& doc_;
    std::string label_;
    SchoolDecode& out_;
};

}  // namespace

// The bytes and the label of every reader's file, in the readers' order.
// NOLINTNEXTLINE(bugprone-easily-swappable-parameters)
SchoolDecode decodeSchool(std::string_view bytes, std::string_view label)
{
    SchoolDecode r;
    const std::string who(label);
    try {
        const CondensedJson text(bytes);
        json doc;
        BoundedDom sax(doc);
        const bool parsed = json::sax_parse(text.text().begin(), text.text().end(), &sax);
        if (!sax.problem.empty()) {
            r.error = who + " ist " + sax.problem + ".";
            return r;
        }
        std::optional<std::size_t> bad;
        std::string problem;
        if (!parsed || sax.failed) {
            bad = text.original(sax.position > 0 ? sax.position - 1 : 0);
            problem =
                *bad < bytes.size() && bytes[*bad] == '\0' ? "NUL-Byte" : syntaxProblem(sax.what);
        } else if (const auto nul = bytes.find('\0'); nul != std::string_view::npos) {
            bad = nul;  // nlohmann stops at a NUL byte
            problem = "NUL-Byte";
        }
        if (bad) {
            const auto [line, column] = lineColumn(bytes, *bad);
            r.error = who + " ist kein gültiges JSON: Zeile " + std::to_string(line) + ", Spalte " +
                      std::to_string(column) + ": " + problem + ".";
            return r;
        }
        Checker(doc, who, r).run();
    } catch (const std::exception& ex) {  // allocation failure, or a number out of range
        r = SchoolDecode{};
        r.error = who + " kann nicht gelesen werden: " + ex.what();
    }
    if (!r.ok()) {
        r.plan = SchoolPlan{};
        r.warnings.clear();
    }
    return r;
}

SchoolDecode loadSchoolFile(const std::filesystem::path& file)
{
    const std::string label = "Schuldatei " + inQuotes(file.string());
    FileBytes read = readConfigFile(file, label);
    if (read.ok()) return decodeSchool(read.bytes, label);
    SchoolDecode r;
    r.missing = read.missing;
    r.error = std::move(read.error);
    return r;
}
