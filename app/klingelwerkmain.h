// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The process entry.
struct KlingelwerkMain {
    // Returns the exit status: 0 after a normal end or a handed-over start,
    // 1 after a failed start.
    static int main(int argc, char** argv);
};
