// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>

// One period of the bell schedule. Times are whole minutes since local
// midnight in Berlin; `end` is exclusive.
struct Slot {
    std::string name;
    int start = 0;
    int end = 0;
    bool pause = false;
    bool canteen = false;  // a break shown with "Mensazeit"

    // "07:55 – 08:40" (en dash U+2013); callers append " Uhr" where needed.
    std::string range() const;

    bool operator==(const Slot&) const = default;
};
