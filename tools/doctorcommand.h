// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// `klingelwerk-info doctor [--url URL] [--ca-file PEM] [--json]`: everything
// an admin needs to know in one go: the time service (through the proxy the
// window would take), the device clock's offset, whether wake-ups can be
// detected, which files are read and how far the calendar reaches. argv[0] is
// "doctor". Exit code 0 when all is well, 1 when something is not, 2 for a
// bad argument.
int runDoctor(int argc, char** argv);
