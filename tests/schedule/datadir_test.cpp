// SPDX-License-Identifier: GPL-3.0-or-later
#include "datadir.h"

#include <gtest/gtest.h>

namespace {

// Without /proc the folder the program named wins over the installation's;
// the current directory never comes into it.
TEST(DataDir, WithoutProc)
{
    const std::filesystem::path noProc = "/proc-is-not-mounted/self/exe";
    EXPECT_EQ(dataDirFrom(noProc), std::filesystem::path(TEST_INSTALLED_DATA_DIR));
    EXPECT_TRUE(dataDirFrom(noProc).is_absolute());

    setProgramFolder("bin");  // relative: ignored
    EXPECT_EQ(dataDirFrom(noProc), std::filesystem::path(TEST_INSTALLED_DATA_DIR));
    setProgramFolder("/opt/klingelwerk/bin");
    EXPECT_EQ(dataDirFrom(noProc), std::filesystem::path("/opt/klingelwerk/share/klingelwerk"));
    // With /proc the executable's own link still decides.
    const auto exe = std::filesystem::read_symlink("/proc/self/exe");
    EXPECT_EQ(dataDir(),
              (exe.parent_path().parent_path() / "share" / "klingelwerk").lexically_normal());
}

}  // namespace
