/*
 * Reports free space and drive kind for a path, which need not exist yet, by first walking up to
 * the nearest existing folder. DriveSpace asks statvfs about that folder. DriveKindOf resolves
 * links and reads /proc/self/mountinfo for the mount with the longest mount point above the path.
 * It combines that mount's file-system type with the sysfs removable flag of the path's device.
 */
#include "platform/drives.h"

#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/sysmacros.h>

#include <climits>
#include <cstdlib>
#include <fstream>
#include <sstream>

namespace korva::platform {

namespace {

// The path itself when it exists, else the nearest folder above it that does.
std::string NearestExisting(std::string path) {
    struct stat st {};
    // For example, a missing "/a/b/c" tries "/a/b", then "/a". A relative name with no slash left
    // gives ".". A slash at position 0 keeps "/" itself.
    while (!path.empty()) {
        if (::stat(path.c_str(), &st) == 0) return path;
        const size_t slash = path.find_last_of('/');
        if (slash == std::string::npos) return ".";
        path.erase(slash == 0 ? 1 : slash);
        if (path == "/") return ::stat("/", &st) == 0 ? path : std::string{};
    }
    return {};
}

// Mount points in /proc/self/mountinfo escape blanks and backslashes as octal.
std::string Unescape(const std::string& field) {
    std::string out;
    for (size_t i = 0; i < field.size(); ++i) {
        // A backslash becomes one character only when three octal digits follow; "\040" gives a
        // blank.
        if (field[i] == '\\' && i + 3 < field.size()) {
            const std::string digits = field.substr(i + 1, 3);
            if (digits.find_first_not_of("01234567") == std::string::npos) {
                out += char(std::strtol(digits.c_str(), nullptr, 8));
                i += 3;
                continue;
            }
        }
        out += field[i];
    }
    return out;
}

bool Inside(const std::string& path, const std::string& mountPoint) {
    if (mountPoint == "/") return true;
    // The boundary check keeps "/mnt/a" from matching a path under "/mnt/ab".
    return path.compare(0, mountPoint.size(), mountPoint) == 0 &&
           (path.size() == mountPoint.size() || path[mountPoint.size()] == '/');
}

// The file-system type of the mount that holds `real` (the longest mount point above it).
std::string MountType(const std::string& real) {
    std::ifstream in("/proc/self/mountinfo");
    std::string line, best, bestType;
    while (std::getline(in, line)) {
        std::istringstream fields(line);
        std::string id, parent, devno, root, point, options, field;
        if (!(fields >> id >> parent >> devno >> root >> point >> options)) continue;
        // Optional fields run up to the lone "-"; the file-system type follows it.
        while (fields >> field && field != "-") {
        }
        std::string type;
        if (!(fields >> type)) continue;
        point = Unescape(point);
        // Using >= lets a later line with the same mount point replace an earlier one.
        if (Inside(real, point) && point.size() >= best.size()) {
            best = point;
            bestType = type;
        }
    }
    return bestType;
}

// The block device (or the disk a partition belongs to) says whether its medium comes out.
bool RemovableDevice(dev_t device) {
    const std::string base =
        "/sys/dev/block/" + std::to_string(major(device)) + ":" + std::to_string(minor(device));
    // A partition has its own entry but may lack the flag, so the disk above it is tried next.
    for (const char* file : {"/removable", "/../removable"}) {
        std::ifstream in(base + file);
        int flag = 0;
        if (in >> flag) return flag == 1;
    }
    return false;
}

} // namespace

bool DriveSpace(const std::string& path, uint64_t& freeBytes, uint64_t& totalBytes) {
    const std::string existing = NearestExisting(path);
    struct statvfs vfs {};
    if (existing.empty() || ::statvfs(existing.c_str(), &vfs) != 0) return false;
    // f_bavail counts the blocks free to unprivileged users, each of f_frsize bytes.
    freeBytes = uint64_t(vfs.f_bavail) * vfs.f_frsize;
    totalBytes = uint64_t(vfs.f_blocks) * vfs.f_frsize;
    return true;
}

DriveKind DriveKindFromMount(std::string_view fsType, bool removableDevice) {
    // Optical types are checked first, then network types. An empty type means no mount was found
    // and gives Unknown, before the local or removable choice.
    if (fsType == "iso9660" || fsType == "udf") return DriveKind::CdRom;
    constexpr std::string_view kRemote[] = {
        "nfs", "nfs4", "cifs",      "smb3",       "smbfs", "ncpfs",      "9p",
        "afs", "ceph", "glusterfs", "fuse.sshfs", "davfs", "fuse.rclone"};
    for (std::string_view remote : kRemote)
        if (fsType == remote) return DriveKind::Remote;
    if (fsType.empty()) return DriveKind::Unknown;
    return removableDevice ? DriveKind::Removable : DriveKind::Fixed;
}

DriveKind DriveKindOf(const std::string& path) {
    const std::string existing = NearestExisting(path);
    if (existing.empty()) return DriveKind::Unknown;
    char real[PATH_MAX];
    // The resolved path is what mount points are compared against, so a link into another mount is
    // judged by its target.
    if (!::realpath(existing.c_str(), real)) return DriveKind::Unknown;
    struct stat st {};
    if (::stat(real, &st) != 0) return DriveKind::Unknown;
    return DriveKindFromMount(MountType(real), RemovableDevice(st.st_dev));
}

} // namespace korva::platform
