// SPDX-License-Identifier: GPL-3.0-or-later
#include "calendarfile.h"

#include <algorithm>
#include <cstdint>

#include <nlohmann/json.hpp>

#include "jsonbounds.h"
#include "safefile.h"

namespace {

constexpr int maxDepth = maxJsonDepth;

// Streams the file through nlohmann's SAX parser: no document tree is built,
// nesting depth is checked as it grows, and the first problem is kept with
// its place. Entries are checked in file order, and within an entry the
// members in the order Name, Start, End, whatever order the file has.
// A second "Name", "Start" or "End" in one entry is rejected, since which one
// counts would be a guess; repeats of other members are ignored like the
// members themselves.
class Decoder : public nlohmann::json_sax<nlohmann::json> {
public:
    Decoder(std::string_view bytes, CalendarDates dates) : bytes_(bytes), dates_(dates) {}

    CalendarDecode result()
    {
        CalendarDecode r;
        if (!syntax_.empty())
            r.error = syntax_;
        else if (!content_.empty())
            r.error = content_;
        else
            r.holidays = std::move(holidays_);
        return r;
    }

    void setPositions(const CondensedJson* positions) { positions_ = positions; }

    // A syntax problem at byte offset `at`; it ends the parse and outranks
    // any problem with the contents.
    void syntaxAt(std::size_t at, const std::string& problem)
    {
        const auto [line, column] = lineColumn(bytes_, at);
        syntax_ = "Ferienkalender ist kein gültiges JSON: Zeile " + std::to_string(line) +
                  ", Spalte " + std::to_string(column) + ": " + problem + ".";
    }

    bool null() override { return value("null"); }
    bool boolean(bool) override { return value("ein Wahrheitswert"); }
    bool number_integer(number_integer_t) override { return value("eine Zahl"); }
    bool number_unsigned(number_unsigned_t) override { return value("eine Zahl"); }
    bool number_float(number_float_t, const string_t&) override { return value("eine Zahl"); }
    bool binary(binary_t&) override { return value("binäre Daten"); }

    bool string(string_t& s) override
    {
        if (depth_ == 2 && member_ >= 0) {
            Member& m = members_[member_];
            m.value = std::move(s);
            m.kind = nullptr;
            member_ = -1;
            return true;
        }
        return value("eine Zeichenkette");
    }

    bool start_object(std::size_t) override
    {
        if (depth_ == 1)
            startEntry();
        else
            value("ein Objekt");
        return push();
    }

    bool key(string_t& k) override
    {
        if (depth_ != 2) return true;
        member_ = -1;
        for (int i = 0; i < 3; ++i)
            if (k == names[i]) {
                ++members_[i].count;
                member_ = i;
            }
        return true;
    }

    bool end_object() override
    {
        if (--depth_ == 1) endEntry();
        return true;
    }

    bool start_array(std::size_t) override
    {
        if (depth_ != 0) value("eine Liste");
        return push();
    }

    bool end_array() override
    {
        --depth_;
        return true;
    }

    bool parse_error(std::size_t position, const std::string&,
                     const nlohmann::detail::exception& ex) override
    {
        // `position` counts the bytes read including the offending one.
        const std::size_t read = position > 0 ? position - 1 : 0;
        const std::size_t at = positions_ ? positions_->original(read) : read;
        // nlohmann takes a NUL byte for the end of the input; say what it is.
        syntaxAt(at,
                 at < bytes_.size() && bytes_[at] == '\0' ? "NUL-Byte" : syntaxProblem(ex.what()));
        return false;
    }

private:
    static constexpr const char* names[3] = {"Name", "Start", "End"};

    struct Member {
        int count = 0;               // how often the key occurred
        const char* kind = nullptr;  // the JSON type of a value that is not a string
        std::string value;
    };

    bool push()
    {
        if (++depth_ > maxDepth) {
            syntax_ = "Ferienkalender ist zu tief verschachtelt (mehr als " +
                      std::to_string(maxDepth) + " Ebenen).";
            return false;
        }
        return true;
    }

    void startEntry()
    {
        ++index_;
        members_[0] = members_[1] = members_[2] = Member{};
        member_ = -1;
    }

    void endEntry()
    {
        for (int i = 0; i < 3; ++i) {
            const Member& m = members_[i];
            const std::string name = std::string("„") + names[i] + "“";
            if (m.count == 0) return fail(name + " fehlt");
            if (m.count > 1) return fail(name + " steht doppelt");
            if (m.kind) return fail(name + " ist keine Zeichenkette, sondern " + m.kind);
        }
        if (characterCount(members_[0].value) > maxNameCharacters)
            return fail("„Name“ ist länger als " + std::to_string(maxNameCharacters) + " Zeichen");
        if (dates_ == CalendarDates::Strict)
            for (int i = 1; i < 3; ++i)
                if (!isDayKey(members_[i].value))
                    return fail(std::string("„") + names[i] + "“ „" +
                                quotedPart(members_[i].value) +
                                "“ ist kein Datum der Form JJJJ-MM-TT");
        if (content_.empty())
            holidays_.push_back({std::move(members_[0].value), std::move(members_[1].value),
                                 std::move(members_[2].value)});
    }

    // A value that is neither an entry nor one of its strings: wrong at the
    // top, as an entry or as Name, Start or End; ignored anywhere else.
    bool value(const char* kind)
    {
        if (depth_ == 0) {
            if (content_.empty())
                content_ = std::string(
                               "Ferienkalender muss eine Liste (JSON-Array) von Einträgen sein, "
                               "ist aber ") +
                           kind + ".";
        } else if (depth_ == 1) {
            ++index_;
            fail(std::string("kein Objekt, sondern ") + kind);
        } else if (depth_ == 2 && member_ >= 0) {
            members_[member_].kind = kind;
            member_ = -1;
        }
        return true;
    }

    void fail(const std::string& what)
    {
        if (content_.empty())
            content_ = "Ferienkalender, Eintrag " + std::to_string(index_) + ": " + what + ".";
    }

    std::string_view bytes_;
    CalendarDates dates_;
    const CondensedJson* positions_ = nullptr;
    int depth_ = 0;
    int index_ = 0;    // 1-based position of the current entry
    int member_ = -1;  // 0 Name, 1 Start, 2 End: the member whose value comes next
    Member members_[3];
    std::vector<Holiday> holidays_;
    std::string content_;  // first problem with the contents
    std::string syntax_;
};

}  // namespace

CalendarDecode decodeCalendar(std::string_view bytes, CalendarDates dates)
{
    Decoder decoder(bytes, dates);
    try {
        const CondensedJson text(bytes);
        decoder.setPositions(&text);
        // A NUL byte ends nlohmann's input early, so a complete document
        // before one would hide whatever follows it.
        if (nlohmann::json::sax_parse(text.text().begin(), text.text().end(), &decoder))
            if (const auto nul = bytes.find('\0'); nul != std::string_view::npos)
                decoder.syntaxAt(nul, "NUL-Byte");
    } catch (const std::exception& ex) {  // allocation failures only; the SAX path reports the rest
        CalendarDecode r;
        r.error = std::string("Ferienkalender kann nicht gelesen werden: ") + ex.what();
        return r;
    }
    return decoder.result();
}

CalendarDecode loadCalendarFile(const std::filesystem::path& file, CalendarDates dates)
{
    FileBytes read = readConfigFile(file, "Ferienkalender");
    if (read.ok()) return decodeCalendar(read.bytes, dates);
    CalendarDecode r;
    r.missing = read.missing;
    r.error = read.missing ? "Ferienkalender fehlt im App-Paket." : std::move(read.error);
    return r;
}
