// Directory commands: the current folder, and folders made, removed and looked for.
#include <filesystem>
#include <string>

#include "file_slots.h"
#include "handlers.h"
#include "interpreter.h"
#include "paths.h"

namespace korva::script {

namespace fs = std::filesystem;

namespace {

// The longest current folder the command's buffer held.
constexpr size_t kCurrentFolderMax = 767;

// The folder a make or remove works on: its full path, when it may be touched.
bool FolderPath(std::string& path) {
    if (!FullPath(path)) return false;
    if (path.size() > 1 && path.back() == '/') path.pop_back();
    return InsideSandbox(path);
}

void FolderCommand(bool (*change)(std::string& path)) {
    const std::string var = NeedVariable();
    std::string path = NeedNonEmpty();
    VarSetInt(var, change(path) ? 1 : 0);
}

} // namespace

void Cmd_DIRCHANGE() {
    // A folder that is missing or refused leaves the current one as it was.
    FolderCommand([](std::string& path) { return DirCheck(path, true); });
}

void Cmd_DIREXISTS() {
    FolderCommand([](std::string& path) { return DirCheck(path, false); });
}

void Cmd_DIRCURRENT() {
    const std::string var = NeedVariable();
    std::error_code ec;
    std::string current = fs::current_path(ec).string();
    // Too long for what scripts could hold: no answer rather than a cut one.
    if (ec || current.size() > kCurrentFolderMax) current.clear();
    VarSet(var, current);
}

void Cmd_DIRMAKE() {
    FolderCommand([](std::string& path) {
        std::error_code ec;
        return FolderPath(path) && fs::create_directory(path, ec) && !ec;
    });
}

void Cmd_DIRREMOVE() {
    FolderCommand([](std::string& path) {
        std::error_code ec;
        // Only an empty folder goes; its contents are never removed with it. The sandbox
        // folder itself stays, or nothing could be done in it afterwards.
        if (!FolderPath(path) || !fs::is_directory(fs::symlink_status(path, ec))) return false;
        if (!FileSandbox().empty() && fs::equivalent(path, FileSandbox(), ec)) return false;
        return fs::remove(path, ec) && !ec;
    });
}

} // namespace korva::script
