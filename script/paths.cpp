#include "paths.h"

#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "file_slots.h"
#include "interpreter.h"
#include "platform/files.h"
#include "platform/script_paths.h"

namespace korva::script {

namespace fs = std::filesystem;
namespace pf = korva::platform;

namespace {

bool IsDriveLetter(std::string_view text) {
    return text.size() >= 2 && text[1] == ':' &&
           ((text[0] >= 'A' && text[0] <= 'Z') || (text[0] >= 'a' && text[0] <= 'z'));
}

char Lower(char c) {
    return c >= 'A' && c <= 'Z' ? char(c + 32) : c;
}

bool Exists(const std::string& path) {
    std::error_code ec;
    return fs::exists(fs::symlink_status(path, ec));
}

bool IsFolder(const std::string& path) {
    std::error_code ec;
    return fs::is_directory(path, ec);
}

// The longest leading run of components that exists (matched without regard to case), with
// the rest appended as written.
std::string MatchCase(const std::vector<std::string>& parts) {
    std::string best = "/";
    size_t matched = 0;
    for (size_t n = parts.size(); n > 0; --n) {
        std::string prefix;
        for (size_t i = 0; i < n; ++i) prefix += "/" + parts[i];
        if (HasWildcards(prefix)) continue;
        std::string resolved = Exists(prefix) ? prefix : pf::ResolveScriptPath(prefix, false);
        if (!resolved.empty()) {
            best = resolved;
            matched = n;
            break;
        }
    }
    for (size_t i = matched; i < parts.size(); ++i) {
        if (best.back() != '/') best += '/';
        best += parts[i];
    }
    return best;
}

// Splits a full path into its folder (with the trailing "/") and its last element.
void SplitLast(const std::string& path, std::string& folder, std::string& last) {
    const size_t slash = path.find_last_of('/');
    folder = path.substr(0, slash + 1);
    last = path.substr(slash + 1);
}

bool ReadOnly(const fs::file_status& status) {
    using fs::perms;
    return (status.permissions() &
            (perms::owner_write | perms::group_write | perms::others_write)) == perms::none;
}

// The mode the system gives a new file: read and write for everyone, less the umask.
// Reading the umask means setting it; files are only made on this thread.
fs::perms NewFileMode() {
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return fs::perms(0666 & ~mask);
}

// A descriptor closed when it goes out of scope.
struct Descriptor {
    int fd = -1;
    explicit Descriptor(int d) : fd(d) {}
    ~Descriptor() { pf::FileClose(fd); }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
};

bool Apply(FileOp op, const std::string& source, const std::string& target) {
    switch (op) {
    case FileOp::Delete: {
        if (!InsideSandbox(source)) return false;
        std::error_code ec;
        const fs::file_status status = fs::symlink_status(source, ec);
        // A folder is no file, and a read-only file is kept as the old file system kept it.
        if (ec || fs::is_directory(status) || ReadOnly(status)) return false;
        return fs::remove(source, ec) && !ec;
    }
    case FileOp::Rename:
        return InsideSandbox(source) && InsideSandbox(target) &&
               pf::FileMoveNoReplace(source.c_str(), target.c_str());
    case FileOp::Copy:
        return CopyOneFile(source, target);
    }
    return false;
}

struct FindState {
    std::vector<FolderEntry> entries;
    size_t next = 0;
    std::string folder; // drive and directory part of the pattern, prepended to each name
    bool active = false;
} find;

} // namespace

bool HasWildcards(std::string_view text) {
    return text.find_first_of("*?") != std::string_view::npos;
}

bool FullPath(std::string& text) {
    std::string path = text;
    std::replace(path.begin(), path.end(), '\\', '/');
    if (path.empty()) return false;
    if (IsDriveLetter(path)) {
        const char letter = path[0];
        path.erase(0, 2);
        // "C:\x" starts at the drive's folder and "C:x" at the current folder; "C:" alone
        // names the drive itself (as FILECDROM and DRIVEAVAIL are asked), so its folder.
        if (path.empty()) {
            path = pf::DriveFolder(letter);
        } else if (path[0] == '/') {
            const std::string folder = pf::DriveFolder(letter);
            if (folder != "/") path.insert(0, folder);
        }
    }
    if (path.empty() || path[0] != '/') {
        std::error_code ec;
        const std::string cwd = fs::current_path(ec).string();
        if (ec || cwd.empty()) return false;
        path = cwd + "/" + path;
    }
    const bool trailing = path.back() == '/';
    std::vector<std::string> parts;
    size_t at = 0;
    while (at <= path.size()) {
        const size_t slash = std::min(path.find('/', at), path.size());
        const std::string part = path.substr(at, slash - at);
        if (part == "..") {
            if (!parts.empty()) parts.pop_back();
        } else if (!part.empty() && part != ".") {
            parts.push_back(part);
        }
        at = slash + 1;
    }
    std::string full = MatchCase(parts);
    if (trailing && full.back() != '/') full += '/';
    if (full.size() > kFullPathMax) return false;
    text = std::move(full);
    return true;
}

void AddBackslash(std::string& text) {
    TrimBlanks(text);
    if (!text.empty() && text.back() != '/' && text.back() != '\\' && text.back() != ':')
        text += '/';
}

bool DirCheck(std::string& path, bool change) {
    AddBackslash(path);
    if (!FullPath(path)) return false;
    if (path.size() > 1 && path.back() == '/') path.pop_back();
    if (!InsideSandbox(path) || !IsFolder(path)) return false;
    if (!change) return true;
    std::error_code ec;
    fs::current_path(path, ec);
    return !ec;
}

bool PathPieces(std::string& path, int pieces) {
    TrimBlanks(path);
    if (path.empty()) return true;
    if (!FullPath(path)) {
        path.clear();
        return false;
    }
    const bool folder = IsFolder(path);
    if (folder) {
        AddBackslash(path);
        path += "*.*";
    }
    std::string dir, file;
    SplitLast(path, dir, file);
    const size_t dot = file.find_last_of('.');
    const std::string name = file.substr(0, dot);
    const std::string ext = dot == std::string::npos ? std::string() : file.substr(dot);
    if (file.size() > kNameMax || ext.size() > kExtensionMax) {
        path.clear();
        return false;
    }
    path.clear();
    if (pieces & PieceDir) path += dir;
    if (!folder && (pieces & PieceName)) path += name;
    if (!folder && (pieces & PieceExt)) path += ext;
    return true;
}

void WildcardMerge(std::string_view source, std::string& pattern) {
    std::string out;
    for (size_t i = 0; i < pattern.size(); ++i) {
        const char c = pattern[i];
        if (c == '*') {
            if (i < source.size()) out.append(source.substr(i));
            break;
        }
        if (c == '?') {
            if (i >= source.size()) break;
            out += source[i];
        } else {
            out += c;
        }
    }
    pattern = std::move(out);
}

bool TargetName(const std::string& source, const std::string& pattern, std::string& out) {
    std::string sourceName = source, sourceExt = source;
    std::string name = pattern, ext = pattern, folder = pattern;
    if (!PathPieces(sourceName, PieceName) || !PathPieces(sourceExt, PieceExt) ||
        !PathPieces(name, PieceName) || !PathPieces(ext, PieceExt) ||
        !PathPieces(folder, PieceDrive | PieceDir))
        return false;
    WildcardMerge(sourceName, name);
    WildcardMerge(sourceExt, ext);
    // A lone dot was the old way of saying "no extension"; here it would be part of the name.
    if (ext == ".") ext.clear();
    const std::string file = name + ext;
    if (file.empty() || file.size() > kNameMax || folder.size() + file.size() > kFullPathMax)
        return false;
    out = folder + file;
    return true;
}

bool CopyOneFile(const std::string& source, const std::string& target) {
    if (!InsideSandbox(source) || !InsideSandbox(target)) return false;
    std::error_code ec;
    // The same file under another spelling, through a link or by case: copying would empty
    // it before reading it.
    if (fs::equivalent(source, target, ec) || source == target) return false;
    const fs::file_status existing = fs::status(target, ec);
    if (fs::exists(existing) && (!fs::is_regular_file(existing) || ReadOnly(existing)))
        return false;
    // The target is written as a new file, so it takes the mode of one, not the source's; a
    // file it replaces keeps its own, as writing over it in place would.
    const fs::perms mode =
        fs::exists(existing) ? existing.permissions() & fs::perms::all : NewFileMode();

    // Only files are copied: a device or a pipe could be read forever.
    if (!fs::is_regular_file(source, ec)) return false;
    Descriptor in(pf::FileOpenRead(source.c_str()));
    if (in.fd < 0) return false;
    const int64_t size = pf::FileSize(in.fd);
    std::string folder, last, temporary;
    SplitLast(target, folder, last);
    Descriptor out(pf::FileCreateUnique(folder.empty() ? "." : folder, temporary));
    if (out.fd < 0) return false;

    std::vector<char> block(64 * 1024);
    int64_t total = 0;
    bool ok = size >= 0;
    while (ok) {
        const size_t got = pf::FileRead(in.fd, block.data(), block.size());
        if (got == 0) break;
        ok = pf::FileWrite(out.fd, block.data(), got) == got;
        total += int64_t(got);
    }
    // A source that ends early (cut short, or a read error) gives no copy at all.
    ok = ok && total >= size;
    if (ok) {
        pf::FileSetTimes(out.fd, pf::FileWriteTime(in.fd));
        fs::permissions(temporary, mode, ec);
        ok = !ec && pf::FileSync(out.fd);
    }
    if (ok) {
        fs::rename(temporary, target, ec);
        ok = !ec;
    }
    if (!ok) fs::remove(temporary, ec);
    return ok;
}

bool FileOperation(std::string source, std::string target, FileOp op) {
    if (std::string check = source; DirCheck(check, false)) {
        AddBackslash(source);
        source += "*.*";
    }
    if (target.empty()) {
        target = "*.*";
    } else {
        std::string check = target;
        if (DirCheck(check, false)) {
            AddBackslash(target);
            target += "*.*";
        }
    }
    if (!FullPath(source) || !FullPath(target)) return false;
    std::string folder, pattern, to;
    SplitLast(source, folder, pattern);
    if (!HasWildcards(pattern)) {
        if (op == FileOp::Delete) return Apply(op, source, target);
        return TargetName(source, target, to) && Apply(op, source, to);
    }
    // The one search handle of the process is taken over.
    FindClose();
    for (const FolderEntry& entry : MatchingEntries(folder, pattern)) {
        // Folders (with "." and "..") are not what file operations work on.
        if (entry.directory) continue;
        const std::string from = folder + entry.name;
        if (from.size() > kFullPathMax) return false;
        if (op != FileOp::Delete && !TargetName(from, target, to)) return false;
        if (!Apply(op, from, to)) return false;
    }
    return true;
}

bool WildcardMatch(std::string_view pattern, std::string_view name) {
    // "x.*" also matches "x": the old file system saw every name as having an extension.
    if (pattern.size() >= 2 && pattern.substr(pattern.size() - 2) == ".*" &&
        name.find('.') == std::string_view::npos)
        pattern.remove_suffix(2);
    // Greedy match with one back-tracking point for the last "*".
    size_t p = 0, n = 0, starP = std::string_view::npos, starN = 0;
    while (n < name.size()) {
        if (p < pattern.size() && (pattern[p] == '?' || Lower(pattern[p]) == Lower(name[n]))) {
            ++p;
            ++n;
        } else if (p < pattern.size() && pattern[p] == '*') {
            starP = p++;
            starN = n;
        } else if (starP != std::string_view::npos) {
            p = starP + 1;
            n = ++starN;
        } else {
            return false;
        }
    }
    while (p < pattern.size() && pattern[p] == '*') ++p;
    return p == pattern.size();
}

std::vector<FolderEntry> MatchingEntries(const std::string& folder, std::string_view pattern) {
    std::vector<FolderEntry> found;
    const std::string dir = folder.empty() ? std::string("/") : folder;
    if (!InsideSandbox(dir) || !IsFolder(dir) || pattern.empty()) return found;
    for (const char* dots : {".", ".."})
        if (WildcardMatch(pattern, dots)) found.push_back({dots, true});
    std::error_code ec;
    std::vector<FolderEntry> names;
    for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        if (!WildcardMatch(pattern, name)) continue;
        std::error_code ignored;
        names.push_back({name, it->is_directory(ignored)});
    }
    std::sort(names.begin(), names.end(),
              [](const FolderEntry& a, const FolderEntry& b) { return a.name < b.name; });
    found.insert(found.end(), names.begin(), names.end());
    return found;
}

bool FindFirst(std::string pattern, std::string& found) {
    FindClose();
    if (pattern.empty()) pattern = "*.*";
    std::string file = pattern;
    // A pattern too long to hold finds nothing; only an empty name means a folder.
    if (!PathPieces(file, PieceName | PieceExt)) return false;
    if (file.empty()) {
        AddBackslash(pattern);
        pattern += "*.*";
    }
    std::string folder = pattern;
    if (!PathPieces(folder, PieceDrive | PieceDir) || !FullPath(pattern)) return false;
    std::string dir, last;
    SplitLast(pattern, dir, last);
    find.entries = MatchingEntries(dir, last);
    find.folder = folder;
    find.next = 0;
    find.active = true;
    return FindNext(found);
}

bool FindNext(std::string& found) {
    while (find.active && find.next < find.entries.size()) {
        const std::string& entry = find.entries[find.next++].name;
        const size_t dot = entry.find_last_of('.');
        const size_t ext = dot == std::string::npos ? 0 : entry.size() - dot;
        std::string name = find.folder + entry;
        // A name longer than the routines hold is refused, as everywhere; the search goes
        // on past it.
        if (entry.size() > kNameMax || ext > kExtensionMax || name.size() > kFullPathMax) continue;
        found = std::move(name);
        return true;
    }
    FindClose();
    return false;
}

void FindClose() {
    find = FindState{};
}

} // namespace korva::script
