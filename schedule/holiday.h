#pragma once

#include <string>

// One school-holiday period exactly as written in the calendar file.
// Start and End are day keys (yyyy-MM-dd), both inclusive; they are compared
// as text and never parsed, so a malformed date only compares wrongly.
struct Holiday {
    std::string Name;
    std::string Start;
    std::string End;

    bool operator==(const Holiday&) const = default;
};
