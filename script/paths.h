// The path routines the file commands share. Scripts write Windows paths ("C:\DATA\A.TXT");
// here they become full Linux paths: "\" read as "/", a drive letter as its folder, each
// existing component matched without regard to case, results written with "/".
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace korva::script {

// What the routines hold: longer results are refused rather than cut into another name.
constexpr size_t kNameMax = 127;     // a file name with its extension
constexpr size_t kFullPathMax = 255; // a full path
constexpr size_t kExtensionMax = 7;  // an extension with its dot

// The text as a full path: absolute, "." and ".." taken out, a trailing "/" kept. False (the
// text unchanged) when it is empty, the current folder is unknown or the result is too long.
bool FullPath(std::string& text);
// Trims the text; unless it is empty or ends with "/", "\" or ":", appends "/".
void AddBackslash(std::string& text);
// Whether the path is a folder (inside the sandbox); with `change` it also becomes the current
// folder. The path is left as its full form.
bool DirCheck(std::string& path, bool change);

enum PathPiece { PieceDrive = 1, PieceDir = 2, PieceName = 4, PieceExt = 8 };
// Rebuilds the path from the pieces asked for (a PathPiece mask) of its full form. Linux paths
// have no drive, so that piece is always empty; name and extension are never taken for an
// existing folder. False (and the path emptied) when a piece is longer than it may be: an
// empty result is then no folder.
bool PathPieces(std::string& path, int pieces);
// Merges the source into the wildcards of the pattern, in place on the pattern.
void WildcardMerge(std::string_view source, std::string& pattern);
// The name `source` gets when copied or renamed to `pattern`; false when it cannot be made.
bool TargetName(const std::string& source, const std::string& pattern, std::string& out);

enum class FileOp { Delete = 0, Rename = 1, Copy = 2 };
// The operation on one file or on every file a wildcard source matches; false at the first
// failure. Wildcard operations end a search begun by FILEFIND.
bool FileOperation(std::string source, std::string target, FileOp op);
// Copies a file without ever losing data: written beside the target under another name, it
// replaces the target only once complete. Refused onto itself and onto a read-only file. The
// copy keeps the source's time; its mode is that of a new file, or of the file it replaces.
bool CopyOneFile(const std::string& source, const std::string& target);

bool HasWildcards(std::string_view text);
// Matches a name as the old file system did: "*" any run, "?" one character, case ignored,
// and a pattern ending in ".*" also matches names without a dot ("*.*" matches every name).
bool WildcardMatch(std::string_view pattern, std::string_view name);

struct FolderEntry {
    std::string name;
    bool directory = false;
};
// The entries of a folder (with "." and "..") that match the pattern, in name order; empty
// for a folder that cannot be read or lies outside the sandbox.
std::vector<FolderEntry> MatchingEntries(const std::string& folder, std::string_view pattern);

// FILEFIND and FILEFINDNEXT: the next full name, or false when the search is over. Entries
// whose name, extension or full name is longer than the routines hold are passed over.
bool FindFirst(std::string pattern, std::string& found);
bool FindNext(std::string& found);
void FindClose();

} // namespace korva::script
