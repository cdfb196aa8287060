// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// `klingelwerk-info sync [--url URL] [--ca-file PEM] [--json]`: one
// synchronisation with the time service, as the window would make it, and a
// report of its outcome. argv[0] is "sync". Exit code 0 when the official time
// was obtained, 1 when not, 2 for a bad argument.
int runSync(int argc, char** argv);
