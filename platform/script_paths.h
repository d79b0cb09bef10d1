// File names as scripts write them (Windows habits) resolved on a case-sensitive file system.
#pragma once

#include <string>
#include <string_view>

namespace korva::platform {

// The folder a drive letter of a script's path stands for: "/" unless section [Drives] of
// korvane.ini names another (D=/media/cdrom). Always absolute, without a trailing "/" except
// for the root itself.
std::string DriveFolder(char letter);

// The name is used as written when it exists. Otherwise "\" separates like "/", a leading
// drive letter stands for its folder ("C:\x" is DriveFolder('C') + "/x"; "C:x" is "x" in the
// current folder, which is the drive's current folder; "C:" alone is the drive's folder) and
// each component that does not exist as written is looked up without regard to case. With
// `creating`, a last component that matches nothing is kept as written, so that only its
// directory has to exist. Empty when the name does not resolve.
std::string ResolveScriptPath(std::string_view name, bool creating);

// Whether `path` lies inside the directory `root` once symbolic links are followed. A path
// that does not exist yet is judged by its directory; a link that leads nowhere is outside.
bool PathInside(const std::string& path, const std::string& root);

} // namespace korva::platform
