/*
 * Turns script file names, which may carry DOS drive letters and backslashes, into paths on this
 * file system. Each component is matched without regard to case when its exact spelling is
 * missing. Drive letters map to folders from the "Drives" settings section. PathInside checks,
 * after resolving links, whether a path lies within a root folder, including a file yet to be
 * created.
 */
#include "platform/script_paths.h"

#include <algorithm>
#include <cctype>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <sys/stat.h>
#include <vector>

#include "platform/settings.h"

namespace korva::platform {

namespace {

bool EntryExists(const std::string& path) {
    struct stat st {};
    // lstat makes a dangling link count as an existing entry.
    return ::lstat(path.c_str(), &st) == 0;
}

std::string Join(const std::string& dir, std::string_view component) {
    if (dir.empty()) return std::string(component);
    if (dir.back() == '/') return dir + std::string(component);
    return dir + "/" + std::string(component);
}

bool EqualNoCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        // Only ASCII A to Z are folded, so other bytes must match exactly.
        auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? char(c + 32) : c; };
        if (lower(a[i]) != lower(b[i])) return false;
    }
    return true;
}

// The entry of `dir` that equals `component` without regard to case; the smallest one when
// several do, so that the answer does not depend on directory order.
std::string FindNoCase(const std::string& dir, std::string_view component) {
    DIR* d = ::opendir(dir.empty() ? "." : dir.c_str());
    if (!d) return {};
    std::string best;
    while (const dirent* e = ::readdir(d)) {
        // In byte order upper case sorts first, so "README" is kept over "readme".
        if (EqualNoCase(e->d_name, component) && (best.empty() || best > e->d_name)) {
            best = e->d_name;
        }
    }
    ::closedir(d);
    return best;
}

std::string RealPath(const std::string& path) {
    char resolved[PATH_MAX];
    if (!::realpath(path.c_str(), resolved)) return {};
    return resolved;
}

} // namespace

std::string DriveFolder(char letter) {
    // The key is the upper-case letter, so "c:" and "C:" read the same setting.
    const char key[2] = {char(std::toupper(static_cast<unsigned char>(letter))), '\0'};
    // A setting "/mnt/c//" becomes "/mnt/c"; a lone "/" is kept.
    std::string folder = ProfileString("Drives", key, "/");
    // A relative or empty setting would make the drive move with the current folder.
    if (folder.empty() || folder[0] != '/') return "/";
    while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
    return folder;
}

std::string ResolveScriptPath(std::string_view name, bool creating) {
    if (name.empty()) return {};
    std::string path(name);
    // The name is first tried exactly as given.
    if (EntryExists(path)) return path;

    std::replace(path.begin(), path.end(), '\\', '/');
    // "C:" alone becomes the drive folder, and "C:\games" becomes that folder plus "/games".
    // "C:games", with no slash, stays relative as "games".
    const bool drive = path.size() >= 2 && path[1] == ':' &&
                       ((path[0] >= 'A' && path[0] <= 'Z') || (path[0] >= 'a' && path[0] <= 'z'));
    if (drive) {
        const char letter = path[0];
        path.erase(0, 2);
        if (path.empty()) {
            path = DriveFolder(letter); // the letter alone: the drive's folder
        } else if (path[0] == '/') {
            const std::string folder = DriveFolder(letter);
            path.insert(0, folder == "/" ? "" : folder);
        }
    }
    if (path.empty()) return {};

    std::vector<std::string_view> components;
    std::string_view rest(path);
    while (!rest.empty()) {
        const size_t slash = rest.find('/');
        const std::string_view part = rest.substr(0, slash);
        // Empty components from doubled or trailing slashes are dropped; "." and ".." are kept and
        // looked up like any name.
        if (!part.empty()) components.push_back(part);
        rest = slash == std::string_view::npos ? std::string_view{} : rest.substr(slash + 1);
    }
    if (components.empty()) return {};

    // A leading slash keeps the result absolute.
    std::string out = path[0] == '/' ? "/" : "";
    for (size_t i = 0; i < components.size(); ++i) {
        std::string next = Join(out, components[i]);
        if (!EntryExists(next)) {
            const std::string match = FindNoCase(out, components[i]);
            if (!match.empty()) {
                next = Join(out, match);
            } else if (!(creating && i + 1 == components.size())) {
                return {};
            }
        }
        out = std::move(next);
    }
    return out;
}

bool PathInside(const std::string& path, const std::string& root) {
    const std::string realRoot = RealPath(root);
    if (realRoot.empty() || path.empty()) return false;
    std::string real = RealPath(path);
    if (real.empty()) {
        // An entry that exists but does not resolve is a dangling or looping link: creating
        // through it would write wherever it points.
        if (EntryExists(path)) return false;
        // A path that does not resolve yet is checked through its folder, which must resolve,
        // joined to its last name.
        const size_t slash = path.find_last_of('/');
        const std::string dir = slash == std::string::npos ? "." : path.substr(0, slash + 1);
        const std::string last = slash == std::string::npos ? path : path.substr(slash + 1);
        // An empty, "." or ".." last name is refused, since joining it would not name a new entry
        // in that folder.
        if (last.empty() || last == "." || last == "..") return false;
        const std::string realDir = RealPath(dir);
        if (realDir.empty()) return false;
        real = Join(realDir, last);
    }
    // A root of "/" contains every resolved path.
    if (realRoot == "/") return true;
    // The boundary check keeps a root "/data" from containing "/database".
    return real == realRoot ||
           (real.size() > realRoot.size() && real.compare(0, realRoot.size(), realRoot) == 0 &&
            real[realRoot.size()] == '/');
}

} // namespace korva::platform
