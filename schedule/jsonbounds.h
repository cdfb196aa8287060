// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Private to the schedule library: JSON text as the decoders hand it to
// nlohmann. Its lexer keeps every byte it skips between two tokens for its
// error text, and escapes control characters there eightfold; a file of a
// million newlines before a syntax error would cost tens of MB. Each run of
// whitespace outside strings is therefore cut to one space first, and
// positions are mapped back to the original bytes for messages.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

class CondensedJson {
public:
    explicit CondensedJson(std::string_view bytes);

    const std::string& text() const { return text_; }
    // The offset in the original bytes of offset `at` of text().
    std::size_t original(std::size_t at) const;

private:
    std::string text_;
    // (offset in text_ from which on, bytes removed before it), ascending.
    std::vector<std::pair<std::uint32_t, std::uint32_t>> shifts_;
};

// Line and column (both from 1, the column in characters) of byte offset
// `at`; `at` may be bytes.size() for the end of the input.
std::pair<std::size_t, std::size_t> lineColumn(std::string_view bytes, std::size_t at);

// A value or member name as a message quotes it: a longer one than this
// would fill the alert, so it is cut at a character and ends in "…".
inline constexpr std::size_t maxQuotedCharacters = 40;
std::string quotedPart(std::string_view s);

// What nlohmann's English message says, in German.
std::string syntaxProblem(const std::string& what);

// Deeper nesting has no use in a configuration file; the limit keeps memory
// and time bounded for hostile input.
inline constexpr int maxJsonDepth = 64;
