// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <filesystem>

// The program's data folder, <exe dir>/../share/klingelwerk: the same shape in
// the build tree and after installation. The executable's folder comes from
// /proc/self/exe; without /proc from the folder the program said at start
// (setProgramFolder), and failing that the data folder of the installation
// compiled in. Never a relative path: the current directory is anyone's.
std::filesystem::path dataDir();

// The folder that holds the running executable, for systems without /proc
// (the application passes QCoreApplication::applicationDirPath()). A relative
// or empty path is ignored.
void setProgramFolder(const std::filesystem::path& folder);

// dataDir() with the link that names the executable given, so that a missing
// /proc can be shown.
std::filesystem::path dataDirFrom(const std::filesystem::path& selfExe);
