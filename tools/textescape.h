// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>
#include <string_view>

// Text from files made safe for a terminal: C0 control characters, DEL and
// the C1 controls (U+0080 … U+009F, which include the terminal's CSI) are
// written as \xNN or \u00NN. Line ends stay when `keepNewlines`.
std::string escapeControls(std::string_view text, bool keepNewlines = false);
