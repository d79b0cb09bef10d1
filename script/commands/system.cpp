// System inquiries and settings. What cannot be found out gives 0 or the empty text.
#include <sys/utsname.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <limits>
#include <string>

#include "blit/korva_blit.h"
#include "display/korva_display.h"
#include "handlers.h"
#include "interpreter.h"
#include "sound/korva_sound.h"

namespace korva::script {

namespace {

bool g_useDirectSound = false;

// Scripts hold numbers as signed 32 bits; a larger quantity is reported as the largest
// one rather than wrapping to a negative or small number.
int32_t Saturate(uint64_t n) {
    return static_cast<int32_t>(
        std::min<uint64_t>(n, static_cast<uint64_t>(std::numeric_limits<int32_t>::max())));
}

void SetCut(const std::string& var, std::string value, size_t limit = kValueMax) {
    if (value.size() > limit) value.resize(limit);
    VarSet(var, value);
}

// The kernel release "major.minor.patch-extra"; 0 for a part that is not there.
int32_t KernelVersionPart(int index) {
    utsname name{};
    if (uname(&name) != 0) return 0;
    unsigned major = 0;
    unsigned minor = 0;
    const int got = std::sscanf(name.release, "%u.%u", &major, &minor);
    if (index == 0) return got >= 1 ? Saturate(major) : 0;
    return got >= 2 ? Saturate(minor) : 0;
}

std::string AbsolutePath(const std::string& name) {
    if (name.empty()) return {};
    if (char* resolved = realpath(name.c_str(), nullptr)) {
        std::string path = resolved;
        std::free(resolved);
        return path;
    }
    // A name the file layer resolved its own way (backslashes, case): made absolute as is.
    if (name[0] == '/') return name;
    char cwd[4096];
    if (getcwd(cwd, sizeof cwd) == nullptr) return name;
    return std::string(cwd) + "/" + name;
}

// Where a strftime conversion ends: '%', flags, a width, an E or O modifier, then the
// conversion character.
size_t ConversionEnd(const std::string& format, size_t percent) {
    size_t i = percent + 1;
    while (i < format.size() && std::string_view("_-0^#").find(format[i]) != std::string::npos) ++i;
    while (i < format.size() && format[i] >= '0' && format[i] <= '9') ++i;
    if (i < format.size() && (format[i] == 'E' || format[i] == 'O')) ++i;
    return std::min(i + 1, format.size());
}

// strftime answers 0 both for an empty result and for one that does not fit, so the format
// is formatted one conversion at a time behind a marker character: a conversion that
// gives nothing adds nothing, one that cannot fit is dropped, and the whole is cut.
std::string FormatTime(std::string format, const std::tm& when) {
    std::replace(format.begin(), format.end(), '^', '%');
    std::string result;
    char piece[1024];
    size_t i = 0;
    while (i < format.size() && result.size() < kValueMax) {
        size_t end = format[i] == '%' ? ConversionEnd(format, i) : i;
        end = std::min(format.find('%', end), format.size());
        std::string part(1, ' ');
        part.append(format, i, end - i);
        const size_t n = std::strftime(piece, sizeof piece, part.c_str(), &when);
        if (n > 1) result.append(piece + 1, n - 1);
        i = end;
    }
    if (result.size() > kValueMax) result.resize(kValueMax);
    return result;
}

} // namespace

uint64_t AvailableMemory() {
    std::ifstream meminfo("/proc/meminfo");
    std::string key;
    uint64_t kilobytes = 0;
    std::string unit;
    while (meminfo >> key >> kilobytes >> unit)
        if (key == "MemAvailable:") return kilobytes * 1024;
    const long pages = sysconf(_SC_AVPHYS_PAGES);
    const long pageSize = sysconf(_SC_PAGESIZE);
    if (pages <= 0 || pageSize <= 0) return 0;
    return static_cast<uint64_t>(pages) * static_cast<uint64_t>(pageSize);
}

bool UseDirectSoundFlag() {
    return g_useDirectSound;
}

void Cmd_SYSTEMCOLORS() {
    const std::string var = NeedVariable();
    VarSetInt(var, int32_t(KorvaDisplayScreenColors()));
}

void Cmd_SYSTEMCOMMANDLINE() {
    const std::string var = NeedVariable();
    SetCut(var, ScriptCommandLine(), 127);
}

void Cmd_SYSTEMCURRENTEXE() {
    const std::string var = NeedVariable();
    char path[4096];
    const ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
    SetCut(var, n > 0 ? std::string(path, static_cast<size_t>(n)) : AbsolutePath(ProgramPath()));
}

void Cmd_SYSTEMCURRENTSCRIPT() {
    const std::string var = NeedVariable();
    SetCut(var, AbsolutePath(ScriptName()));
}

void Cmd_SYSTEMDATETIME() {
    const std::string var = NeedVariable();
    const std::string format = NeedParameter();
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    if (localtime_r(&now, &local) == nullptr) {
        VarSet(var, "");
        return;
    }
    VarSet(var, FormatTime(format, local));
}

void Cmd_SYSTEMDISPLAYRESOLUTION() {
    KorvaDisplaySetResolution(static_cast<uint32_t>(NeedNumber()));
}

void Cmd_SYSTEMMEMORY() {
    const std::string var = NeedVariable();
    VarSetInt(var, Saturate(AvailableMemory()));
}

void Cmd_SYSTEMOSMAJOR() {
    const std::string var = NeedVariable();
    VarSetInt(var, KernelVersionPart(0));
}

void Cmd_SYSTEMOSMINOR() {
    const std::string var = NeedVariable();
    VarSetInt(var, KernelVersionPart(1));
}

// Scripts compare this name to choose their paths; it stays what they expect.
void Cmd_SYSTEMPLATFORM() {
    const std::string var = NeedVariable();
    VarSet(var, "Win32");
}

void Cmd_SYSTEMTIMER() {
    const std::string var = NeedVariable();
    VarSetInt(var, static_cast<int32_t>(SystemTimer()));
}

void Cmd_SYSTEMUSEDIRECTSOUND() {
    NoParameters();
    KorvaSoundUseDirectSound(nullptr);
    g_useDirectSound = true;
}

void Cmd_SYSTEMUSEMMX() {
    const std::string var = NeedVariable();
    const auto mode = static_cast<uint32_t>(NeedNumber());
    VarSetInt(var, KorvaUseMMX(mode) != 0 ? 1 : 0);
}

} // namespace korva::script
