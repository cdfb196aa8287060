// SPDX-License-Identifier: GPL-3.0-or-later
#include "datadir.h"

#include <system_error>

namespace {

// Set once at start, before anything asks for the data folder.
std::filesystem::path& programFolder()
{
    static std::filesystem::path folder;
    return folder;
}

std::filesystem::path besideProgram(const std::filesystem::path& binDir)
{
    return (binDir / ".." / "share" / "klingelwerk").lexically_normal();
}

}  // namespace

void setProgramFolder(const std::filesystem::path& folder)
{
    if (folder.is_absolute()) programFolder() = folder;
}

std::filesystem::path dataDirFrom(const std::filesystem::path& selfExe)
{
    std::error_code ec;
    // After a package upgrade the link reads "<path> (deleted)"; its folder
    // is still the right one.
    const std::filesystem::path exe = std::filesystem::read_symlink(selfExe, ec);
    if (!ec && exe.is_absolute()) return besideProgram(exe.parent_path());
    if (!programFolder().empty()) return besideProgram(programFolder());
    return std::filesystem::path(KLINGELWERK_INSTALLED_DATA_DIR).lexically_normal();
}

std::filesystem::path dataDir()
{
    return dataDirFrom("/proc/self/exe");
}
