// SPDX-License-Identifier: GPL-3.0-or-later
#include "textescape.h"

#include <cstdio>

// Scans the bytes once, replacing control characters with visible escapes, so a tab becomes \x09,
// and copying the rest unchanged.
std::string escapeControls(std::string_view text, bool keepNewlines)
{
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        // Where char is signed, bytes from 0x80 up would be negative and pass the < 0x20 test.
        const auto c = static_cast<unsigned char>(text[i]);
        char buf[8];
        if ((c < 0x20 && !(keepNewlines && c == '\n')) || c == 0x7F) {
            std::snprintf(buf, sizeof buf, "\\x%02X", c);
            out += buf;
        } else if (c == 0xC2 && i + 1 < text.size() &&
                   static_cast<unsigned char>(text[i + 1]) >= 0x80 &&
                   static_cast<unsigned char>(text[i + 1]) <= 0x9F) {
            std::snprintf(buf, sizeof buf, "\\u%04X", static_cast<unsigned char>(text[++i]));
            out += buf;
        } else {
            out += static_cast<char>(c);
        }
    }
    return out;
}
