// SPDX-License-Identifier: GPL-3.0-or-later
#include "klingelwerkmain.h"

// Forwards the arguments unchanged; the status KlingelwerkMain::main returns becomes the process's
// exit code.
int main(int argc, char** argv)
{
    return KlingelwerkMain::main(argc, argv);
}
