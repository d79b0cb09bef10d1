// What the file system under a path is: its free and total space and the kind of drive it
// lives on.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace korva::platform {

enum class DriveKind { Unknown, Fixed, Removable, Remote, CdRom };

// Free bytes (for an unprivileged user) and total bytes of the file system holding `path`,
// or of its nearest existing folder; false when there is none.
bool DriveSpace(const std::string& path, uint64_t& freeBytes, uint64_t& totalBytes);

// The kind of drive holding `path` (or its nearest existing folder), from the mount table
// and the block device behind it.
DriveKind DriveKindOf(const std::string& path);

// The kind a mounted file system of type `fsType` stands for; `removableDevice` when the
// block device under it says it is removable.
DriveKind DriveKindFromMount(std::string_view fsType, bool removableDevice);

} // namespace korva::platform
