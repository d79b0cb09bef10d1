// The drive commands: space as scripts can hold it, and the kind of drive.
#include <gtest/gtest.h>

#include <sys/statvfs.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <string>

#include "platform/drives.h"
#include "script/interpreter.h"
#include "script_fixture.h"

namespace korva::script {
namespace {

using platform::DriveKind;
using test::RunScript;
using test::ScriptFolder;

TEST(Drives, SpaceSaturatesInsteadOfWrapping) {
    const auto outcome =
        RunScript("DRIVEAVAIL FREE '.'\nDRIVESIZE TOTAL 'C:\\'\nDRIVEAVAIL MISSING 'no\\such'\n"
                  "DRIVESIZE TMP '" +
                  ScriptFolder() + "'\n");
    ASSERT_EQ(outcome.status, 0) << outcome.report;
    struct statvfs here {
    }, root{};
    ASSERT_EQ(statvfs(ScriptFolder().c_str(), &here), 0);
    ASSERT_EQ(statvfs("/", &root), 0);
    const auto expected = [](uint64_t bytes) {
        return std::to_string(std::min<uint64_t>(bytes, std::numeric_limits<int32_t>::max()));
    };
    // Free space moves while the tests run; it is never negative and never wraps.
    const int32_t free = ToNumber(VarGet("FREE"));
    EXPECT_GT(free, 0);
    const uint64_t largest = uint64_t(std::numeric_limits<int32_t>::max());
    if (uint64_t(here.f_bavail) * here.f_frsize > largest + (1ull << 30)) {
        EXPECT_EQ(free, std::numeric_limits<int32_t>::max());
    }
    EXPECT_EQ(VarGet("TOTAL"), expected(uint64_t(root.f_blocks) * root.f_frsize));
    EXPECT_EQ(VarGet("TMP"), expected(uint64_t(here.f_blocks) * here.f_frsize));
    // A path that does not exist yet is judged by the folder it would be made in.
    EXPECT_GT(ToNumber(VarGet("MISSING")), 0);
}

TEST(Drives, KindsFromTheMountedFileSystem) {
    const struct {
        const char* type;
        bool removable;
        DriveKind kind;
    } cases[] = {
        {"ext4", false, DriveKind::Fixed},        {"vfat", true, DriveKind::Removable},
        {"iso9660", true, DriveKind::CdRom},      {"udf", false, DriveKind::CdRom},
        {"nfs4", false, DriveKind::Remote},       {"cifs", false, DriveKind::Remote},
        {"fuse.sshfs", false, DriveKind::Remote}, {"", false, DriveKind::Unknown},
    };
    for (const auto& c : cases)
        EXPECT_EQ(platform::DriveKindFromMount(c.type, c.removable), c.kind) << c.type;

    // The commands answer for the drive the path is on.
    const auto outcome = RunScript("FILECDROM C '.'\nFILEREMOTE R '.'\nFILEREMOVABLE M '.'\n");
    ASSERT_EQ(outcome.status, 0) << outcome.report;
    const DriveKind here = platform::DriveKindOf(ScriptFolder());
    EXPECT_EQ(VarGet("C"), here == DriveKind::CdRom ? "1" : "0");
    EXPECT_EQ(VarGet("R"), here == DriveKind::Remote ? "1" : "0");
    EXPECT_EQ(VarGet("M"), here == DriveKind::Removable ? "1" : "0");
    EXPECT_EQ(platform::DriveKindOf("/proc/self"), DriveKind::Fixed); // not a disk, not remote
}

// "D:" alone is the folder the settings give the drive, not the current folder.
TEST(Drives, ABareDriveLetterAnswersForItsFolder) {
    const char* config = std::getenv("XDG_CONFIG_HOME");
    const std::string saved = config ? config : "";
    ::setenv("XDG_CONFIG_HOME", ScriptFolder().c_str(), 1);
    test::WriteText(ScriptFolder() + "/korvane.ini", "[Drives]\nD=/proc\n");
    const auto outcome = RunScript("FILEFULLPATH F 'D:'\nDRIVESIZE S 'D:'\nDRIVEAVAIL A 'd:'\n"
                                   "DIREXISTS E 'D:'\n");
    std::remove((ScriptFolder() + "/korvane.ini").c_str());
    if (config)
        ::setenv("XDG_CONFIG_HOME", saved.c_str(), 1);
    else
        ::unsetenv("XDG_CONFIG_HOME");
    ASSERT_EQ(outcome.status, 0) << outcome.report;
    EXPECT_EQ(VarGet("F"), "/proc");
    // The process file system holds no blocks, unlike the one the script runs in.
    EXPECT_EQ(VarGet("S"), "0");
    EXPECT_EQ(VarGet("A"), "0");
    EXPECT_EQ(VarGet("E"), "1");
}

} // namespace
} // namespace korva::script
