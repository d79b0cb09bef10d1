// File commands: the scripts' open files (handles 5000 + slot), names and pieces of paths,
// copying, renaming, deleting, searching and attributes.
#include <atomic>
#include <cstdio>
#include <filesystem>
#include <limits>
#include <string>
#include <unistd.h>

#include "file_slots.h"
#include "handlers.h"
#include "interpreter.h"
#include "paths.h"

namespace korva::script {

namespace fs = std::filesystem;

namespace {

constexpr int32_t kFileHandleBase = 5000;
constexpr uint32_t kReadLineCount = 255; // a line of 254 characters at most

// Sizes are signed 32-bit numbers in scripts: a larger file reports the largest one rather
// than a negative or wrapped size.
int32_t Saturate(int64_t n) {
    if (n < 0) return 0;
    return int32_t(std::min<int64_t>(n, std::numeric_limits<int32_t>::max()));
}

void SetHandle(const std::string& var, int slot) {
    VarSetInt(var, slot == kNoSlot ? 0 : kFileHandleBase + slot);
}

void OpenCommand(int mode) {
    const std::string var = NeedVariable();
    const std::string name = NeedNonEmpty();
    SetHandle(var, FileSlotOpen(name.c_str(), mode));
}

// The slot of an open file handle held as text, or -1.
int HandleSlot(const std::string& value) {
    if (!IsNumeric(value)) return -1;
    const int32_t handle = ToNumber(value);
    if (handle < kFileHandleBase || handle >= kFileHandleBase + kFileSlots) return -1;
    const int slot = int(handle - kFileHandleBase);
    return FileSlot(slot) ? slot : -1;
}

void CopyRenameCommand(FileOp op) {
    const std::string var = NeedVariable();
    const std::string from = NeedNonEmpty();
    const std::string to = NeedNonEmpty();
    VarSetInt(var, FileOperation(from, to, op) ? 1 : 0);
}

// The attribute bits of the old file system over a POSIX entry.
enum : int32_t { kReadOnly = 1, kHidden = 2, kDirectory = 16, kArchive = 32 };

int32_t Attributes(const std::string& path, const std::string& name) {
    std::error_code ec;
    const fs::file_status status = fs::status(path, ec);
    if (ec || !fs::exists(status)) return 0;
    int32_t bits = 0;
    using fs::perms;
    const perms write = perms::owner_write | perms::group_write | perms::others_write;
    if ((status.permissions() & write) == perms::none) bits |= kReadOnly;
    if (name.size() > 1 && name[0] == '.' && name != "..") bits |= kHidden;
    if (fs::is_directory(status))
        bits |= kDirectory;
    else if (fs::is_regular_file(status))
        bits |= kArchive;
    return bits;
}

} // namespace

void Cmd_FILEOPEN() {
    OpenCommand(SlotRead);
}

void Cmd_FILECREATE() {
    OpenCommand(SlotCreate);
}

void Cmd_FILEAPPEND() {
    const std::string var = NeedVariable();
    const std::string name = NeedNonEmpty();
    int slot = FileSlotOpen(name.c_str(), SlotReadWrite);
    if (slot == kNoSlot) {
        slot = FileSlotOpen(name.c_str(), SlotCreate);
    } else {
        BufferedFile* file = FileSlot(slot);
        BufferedFileSeek(file, BufferedFileSize(file));
    }
    SetHandle(var, slot);
}

void Cmd_FILECLOSE() {
    const std::string var = NeedVariable();
    const int slot = HandleSlot(VarGet(var));
    if (slot < 0) CommandError("  Bad file parameter:\r\n    ");
    FileSlotClose(slot);
    VarSet(var, "");
}

void Cmd_FILEEOF() {
    const std::string var = NeedVariable();
    const int slot = FileParam();
    VarSetInt(var, BufferedFileAtEnd(FileSlot(slot)) ? 1 : 0);
}

void Cmd_FILEEXISTS() {
    const std::string var = NeedVariable();
    const std::string name = NeedNonEmpty();
    // Needs a free slot for its test, as opening does.
    const int slot = FileSlotOpen(name.c_str(), SlotRead);
    FileSlotClose(slot);
    VarSetInt(var, slot == kNoSlot ? 0 : 1);
}

void Cmd_FILEREAD() {
    const std::string var = NeedVariable();
    const int slot = FileParam();
    std::string line;
    BufferedFileReadLine(FileSlot(slot), line, kReadLineCount);
    VarSet(var, line);
}

void Cmd_FILEWRITE() {
    const int slot = FileParam();
    std::string text = NeedParameter();
    text += "\r\n";
    BufferedFileWrite(FileSlot(slot), text.data(), uint32_t(text.size()));
}

void Cmd_FILELIST() {
    NoParameters();
    for (int slot = 0; slot < kFileSlots; ++slot) {
        const BufferedFile* file = FileSlot(slot);
        if (!file) continue;
        ListOut("Number: " + std::to_string(kFileHandleBase + slot) + "  File: " + file->Name);
    }
}

void Cmd_FILESIZE() {
    const std::string var = NeedVariable();
    const std::string name = NeedNonEmpty();
    if (const int slot = HandleSlot(name); slot >= 0) {
        VarSetInt(var, Saturate(BufferedFileSize(FileSlot(slot))));
        return;
    }
    const std::string path = ResolveFileName(name.c_str(), false);
    std::error_code ec;
    const bool file = !path.empty() && fs::is_regular_file(path, ec);
    const auto size = file ? fs::file_size(path, ec) : 0;
    VarSetInt(var, file && !ec ? Saturate(int64_t(size)) : 0);
}

void Cmd_FILETEMP() {
    const std::string var = NeedVariable();
    const std::string given = NeedNonEmpty();
    std::string folder = given, name = given;
    std::string result;
    std::error_code ec;
    if (PathPieces(folder, PieceDrive | PieceDir) && PathPieces(name, PieceName) &&
        !folder.empty() && InsideSandbox(folder) && fs::is_directory(folder, ec)) {
        // A counter from the process number onwards: names differ between calls and between
        // programs, and one that exists already is skipped.
        static std::atomic<uint32_t> counter{uint32_t(::getpid()) * 7919u};
        const std::string prefix = name.substr(0, 3);
        for (int tries = 0; tries < 4096 && result.empty(); ++tries) {
            char unique[16];
            std::snprintf(unique, sizeof unique, "%05X", counter++ & 0xFFFFFu);
            const std::string candidate = folder + prefix + unique + ".tmp";
            if (candidate.size() <= kFullPathMax && !fs::exists(fs::symlink_status(candidate, ec)))
                result = candidate;
        }
    }
    VarSet(var, result);
}

void Cmd_FILEFULLPATH() {
    const std::string var = NeedVariable();
    std::string path = NeedNonEmpty();
    VarSet(var, FullPath(path) ? path : std::string());
}

void Cmd_FILEPIECES() {
    const std::string var = NeedVariable();
    int pieces = 0;
    for (const int piece : {PieceDrive, PieceDir, PieceName, PieceExt})
        if ((NeedNumber() & 0xFF) != 0) pieces |= piece;
    std::string path = NeedNonEmpty();
    PathPieces(path, pieces);
    VarSet(var, path);
}

void Cmd_FILECOPY() {
    CopyRenameCommand(FileOp::Copy);
}

void Cmd_FILERENAME() {
    CopyRenameCommand(FileOp::Rename);
}

void Cmd_FILEDELETE() {
    const std::string var = NeedVariable();
    const std::string name = NeedNonEmpty();
    VarSetInt(var, FileOperation(name, {}, FileOp::Delete) ? 1 : 0);
}

void Cmd_FILEFIND() {
    const std::string var = NeedVariable();
    const std::string pattern = NeedParameter();
    std::string found;
    FindFirst(pattern, found);
    VarSet(var, found);
}

void Cmd_FILEFINDNEXT() {
    const std::string var = NeedVariable();
    std::string found;
    FindNext(found);
    VarSet(var, found);
}

void Cmd_FILEGETATTRIB() {
    const std::string var = NeedVariable();
    std::string path = NeedNonEmpty();
    int32_t bits = 0;
    if (FullPath(path)) {
        const size_t slash = path.find_last_of('/');
        const std::string folder = path.substr(0, slash + 1);
        const auto entries = MatchingEntries(folder, path.substr(slash + 1));
        if (!entries.empty())
            bits = Attributes(folder + entries.front().name, entries.front().name);
    }
    VarSetInt(var, bits);
}

void Cmd_FILESETATTRIB() {
    const std::string name = NeedNonEmpty();
    const int32_t bits = NeedNumber();
    const std::string path = ResolveFileName(name.c_str(), false);
    if (path.empty()) return;
    // Linux holds only the read-only bit, as the write bits; the others cannot be set.
    using fs::perms;
    std::error_code ec;
    const fs::file_status status = fs::status(path, ec);
    // Only files: a folder without write bits would refuse new files, which the read-only
    // bit of a folder never did.
    if (ec || !fs::is_regular_file(status)) return;
    const perms now = status.permissions();
    const perms write = perms::owner_write | perms::group_write | perms::others_write;
    if (bits & kReadOnly) {
        fs::permissions(path, write, fs::perm_options::remove, ec);
    } else if ((now & write) == perms::none) {
        // Writable again for its owner only: nobody else gains a right they did not have.
        fs::permissions(path, perms::owner_write, fs::perm_options::add, ec);
    }
}

} // namespace korva::script
