// Drive commands: free and total space, and what kind of drive a path lies on.
#include <cstdint>
#include <limits>
#include <string>

#include "file_slots.h"
#include "handlers.h"
#include "interpreter.h"
#include "paths.h"
#include "platform/drives.h"

namespace korva::script {

namespace pf = korva::platform;

namespace {

// Today's disks hold more bytes than a signed 32-bit number: the largest number stands for
// "at least that much", so that scripts comparing free space with what they need still work.
int32_t Saturate(uint64_t bytes) {
    return int32_t(std::min<uint64_t>(bytes, std::numeric_limits<int32_t>::max()));
}

// The full path of a drive or path parameter, when it may be looked at.
bool DrivePath(std::string& path) {
    return FullPath(path) && InsideSandbox(path);
}

void SpaceCommand(bool total) {
    const std::string var = NeedVariable();
    std::string path = NeedNonEmpty();
    uint64_t freeBytes = 0, totalBytes = 0;
    if (!DrivePath(path) || !pf::DriveSpace(path, freeBytes, totalBytes))
        freeBytes = totalBytes = 0;
    VarSetInt(var, Saturate(total ? totalBytes : freeBytes));
}

void KindCommand(pf::DriveKind kind) {
    const std::string var = NeedVariable();
    std::string path = NeedNonEmpty();
    VarSetInt(var, DrivePath(path) && pf::DriveKindOf(path) == kind ? 1 : 0);
}

} // namespace

void Cmd_DRIVEAVAIL() {
    SpaceCommand(false);
}

void Cmd_DRIVESIZE() {
    SpaceCommand(true);
}

void Cmd_FILECDROM() {
    KindCommand(pf::DriveKind::CdRom);
}

void Cmd_FILEREMOTE() {
    KindCommand(pf::DriveKind::Remote);
}

void Cmd_FILEREMOVABLE() {
    KindCommand(pf::DriveKind::Removable);
}

} // namespace korva::script
