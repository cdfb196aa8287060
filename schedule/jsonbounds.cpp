// SPDX-License-Identifier: GPL-3.0-or-later
#include "jsonbounds.h"

#include <algorithm>

namespace {

bool isJsonSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

}  // namespace

CondensedJson::CondensedJson(std::string_view bytes)
{
    text_.reserve(bytes.size());
    bool inString = false;
    std::uint32_t removed = 0;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        const char c = bytes[i];
        if (inString) {
            text_ += c;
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
            if (end - i > 1) {
                removed += static_cast<std::uint32_t>(end - i - 1);
                shifts_.emplace_back(static_cast<std::uint32_t>(text_.size()), removed);
            }
            i = end - 1;
            continue;
        }
        if (c == '"') inString = true;
        text_ += c;
    }
}

std::size_t CondensedJson::original(std::size_t at) const
{
    const auto it =
        std::upper_bound(shifts_.begin(), shifts_.end(), at,
                         [](std::size_t value, const auto& shift) { return value < shift.first; });
    return it == shifts_.begin() ? at : at + std::prev(it)->second;
}
