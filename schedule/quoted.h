// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>
#include <string_view>

// A name in a German message, between „ and “: the one spelling of the
// marks, so that every message quotes alike.
inline std::string inQuotes(std::string_view s)
{
    return "„" + std::string(s) + "“";
}
