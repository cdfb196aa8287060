// SPDX-License-Identifier: GPL-3.0-or-later
#include "jsonbounds.h"

#include <algorithm>

namespace {

// Shrinks JSON text before parsing and turns the parser's complaints into German messages with a
// position. The CondensedJson constructor copies strings untouched and notes where whitespace was
// dropped; original() uses these notes to lead an offset back to the input, which is the form
// lineColumn() needs to count lines. The remaining functions only shape message text.
bool isJsonSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

}  // namespace

// Line and column (both from 1, the column in characters) of byte offset
// `at`; `at` may be bytes.size() for the end of the input.
std::pair<std::size_t, std::size_t> lineColumn(std::string_view bytes, std::size_t at)
{
    at = std::min(at, bytes.size());
    std::size_t line = 1;
    std::size_t lineStart = 0;
    for (std::size_t i = 0; i < at; ++i)
        if (bytes[i] == '\n') {
            ++line;
            lineStart = i + 1;
        }
    std::size_t column = 1;
    for (std::size_t i = lineStart; i < at; ++i)
        if ((static_cast<unsigned char>(bytes[i]) & 0xC0) != 0x80)  // not a UTF-8 continuation byte
            ++column;
    return {line, column};
}

// What nlohmann's English message says, in German. The table follows the
// messages of its lexer and parser (3.11); anything else is a plain syntax
// error.
std::string syntaxProblem(const std::string& what)
{
    // Searched as substrings, because the parser surrounds these phrases with other text. The
    // first hit wins, so the order of the entries counts.
    static const std::pair<const char*, const char*> known[] = {
        {"unexpected end of input", "unerwartetes Ende der Datei"},
        {"expected end of input", "weiterer Text nach dem Ende der Daten"},
        {"ill-formed UTF-8", "ungültiges UTF-8"},
        {"control character", "Steuerzeichen in einer Zeichenkette"},
        {"missing closing quote", "Zeichenkette ohne schließendes Anführungszeichen"},
        {"surrogate", "ungültiges UTF-16-Ersatzzeichen in einer \\u-Angabe"},
        {"'\\u' must be followed", "\\u ohne vier Hexadezimalziffern"},
        {"forbidden character after backslash", "ungültiges Zeichen nach \\"},
        {"invalid number", "ungültige Zahl"},
        {"number overflow", "Zahl außerhalb des darstellbaren Bereichs"},
        {"invalid BOM", "ungültige Byte-Reihenfolge-Markierung am Anfang"},
        {"invalid comment", "Kommentare sind in JSON nicht erlaubt"},
        {"invalid literal", "unbekanntes Wort oder Zeichen"},
    };
    for (const auto& [english, german] : known)
        if (what.find(english) != std::string::npos) return german;

    // "unexpected ']'", "unexpected string literal", …
    static const std::pair<const char*, const char*> tokens[] = {
        {"unexpected string literal", "unerwartete Zeichenkette"},
        {"unexpected number literal", "unerwartete Zahl"},
        {"unexpected 'true' literal", "unerwartetes „true“"},
        {"unexpected 'false' literal", "unerwartetes „false“"},
        {"unexpected 'null' literal", "unerwartetes „null“"},
    };
    for (const auto& [english, german] : tokens)
        if (what.find(english) != std::string::npos) return german;
    // The searched text is 12 characters long, so the token stands at at + 12 and its closing
    // quote at at + 13. Only single-character tokens such as ']' fit.
    if (const auto at = what.find("unexpected '");
        at != std::string::npos && at + 13 < what.size() && what[at + 13] == '\'')
        return std::string("unerwartetes „") + what[at + 12] + "“";
    return "Syntaxfehler";
}

CondensedJson::CondensedJson(std::string_view bytes)
{
    text_.reserve(bytes.size());
    bool inString = false;
    std::uint32_t removed = 0;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        const char c = bytes[i];
        if (inString) {
            text_ += c;
            // The escaped character is copied together with its backslash, so in "\\" the second
            // backslash cannot escape the closing quote.
            if (c == '\\' && i + 1 < bytes.size()) {
                text_ += bytes[++i];  // an escaped quote does not end the string
            } else if (c == '"') {
                inString = false;
            }
            continue;
        }
        if (isJsonSpace(c)) {
            std::size_t end = i + 1;
            while (end < bytes.size() && isJsonSpace(bytes[end])) ++end;
            text_ += ' ';
            // A single whitespace character keeps its length and needs no entry. For "{", four
            // whitespace characters and "1}", three bytes go and the entry is (2, 3): from offset
            // 2 of the text on, add 3.
            if (end - i > 1) {
                removed += static_cast<std::uint32_t>(end - i - 1);
                shifts_.emplace_back(static_cast<std::uint32_t>(text_.size()), removed);
            }
            // The loop's own ++i then lands on the first byte after the run.
            i = end - 1;
            continue;
        }
        if (c == '"') inString = true;
        text_ += c;
    }
}

std::size_t CondensedJson::original(std::size_t at) const
{
    // Finds the last entry at or before the offset. Its count is already the running total, so one
    // addition is enough: in the example above, offset 2 becomes 5, while offset 1 lies before the
    // entry and stays 1.
    const auto it =
        std::upper_bound(shifts_.begin(), shifts_.end(), at,
                         [](std::size_t value, const auto& shift) { return value < shift.first; });
    return it == shifts_.begin() ? at : at + std::prev(it)->second;
}

std::string quotedPart(std::string_view s)
{
    std::size_t characters = 0;
    // Only bytes that begin a UTF-8 character are counted. The cut falls just before the 41st, so
    // no character is split, and a text of exactly 40 stays whole.
    for (std::size_t i = 0; i < s.size(); ++i)
        if ((static_cast<unsigned char>(s[i]) & 0xC0) != 0x80 && ++characters > maxQuotedCharacters)
            return std::string(s.substr(0, i)) + "…";
    return std::string(s);
}
