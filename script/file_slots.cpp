/*
 * Keeps a table of kFileSlots buffered files that script files, the print device's pipe and the
 * debug trace share, and checks the file names scripts give against an optional sandbox folder.
 * Opening takes the lowest empty slot, resolves the name, opens or creates the file and stamps the
 * slot with a new serial from a counter that only grows. Closing empties the slot but leaves its
 * serial, which FileSlotSerial hides by giving 0 for an empty slot. The sandbox string is shared
 * by every name check, and an empty string lets any resolved path through.
 */
#include "file_slots.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "platform/script_paths.h"

namespace korva::script {

namespace {

constexpr uint32_t kSlotBuffer = 3072;

// A null entry marks a free slot; the search for a free slot relies on this.
std::array<BufferedFile*, kFileSlots> slots{};
std::array<uint64_t, kFileSlots> serials{};
// Starts at 0 and is incremented before use, so the first serial is 1 and 0 can stand for an empty
// slot.
uint64_t lastSerial = 0;
std::string sandbox;

} // namespace

void SetFileSandbox(const std::string& root) {
    sandbox = root;
}

const std::string& FileSandbox() {
    return sandbox;
}

bool InsideSandbox(const std::string& path) {
    return sandbox.empty() || platform::PathInside(path, sandbox);
}

// An empty result means refused: a null or empty name, a name that does not resolve, or a resolved
// path outside the sandbox.
std::string ResolveFileName(const char* name, bool creating) {
    if (!name || !*name) return {};
    std::string path = platform::ResolveScriptPath(name, creating);
    if (path.empty()) return {};
    // The sandbox test runs on the resolved path, not on the name as the script wrote it.
    if (!sandbox.empty() && !platform::PathInside(path, sandbox)) return {};
    return path;
}

int FileSlotOpen(const char* name, int mode) {
    // Any other mode value gives kNoSlot (255, outside 0..63) before a slot is looked for.
    if (mode != SlotRead && mode != SlotCreate && mode != SlotReadWrite) return kNoSlot;
    int slot = 0;
    while (slot < kFileSlots && slots[slot]) ++slot;
    // A full table is found before the name is resolved, so no path lookup is spent on it.
    if (slot == kFileSlots) return kNoSlot;

    const std::string path = ResolveFileName(name, mode == SlotCreate);
    if (path.empty()) return kNoSlot;
    // SlotCreate goes through BufferedFileCreate, and the other two modes open an existing file,
    // writable only under SlotReadWrite.
    BufferedFile* f = mode == SlotCreate
                          ? BufferedFileCreate(path.c_str(), kSlotBuffer)
                          : BufferedFileOpen(path.c_str(), kSlotBuffer, mode == SlotReadWrite);
    if (!f) return kNoSlot;
    // Listings show the name as the script gave it.
    f->Name.assign(name, std::min<size_t>(std::strlen(name), 127));
    // The slot is filled only after the open succeeded, so a failed open leaves the table
    // unchanged.
    slots[slot] = f;
    serials[slot] = ++lastSerial;
    return slot;
}

// Takes ownership of the file: on kNoSlot it is already closed and the caller must not use it
// again.
int FileSlotAdopt(BufferedFile* file) {
    if (!file) return kNoSlot;
    int slot = 0;
    while (slot < kFileSlots && slots[slot]) ++slot;
    if (slot == kFileSlots) {
        BufferedFileClose(file);
        return kNoSlot;
    }
    slots[slot] = file;
    serials[slot] = ++lastSerial;
    return slot;
}

// Out-of-range and empty slots are ignored; the serial stays behind and is masked by
// FileSlotSerial.
void FileSlotClose(int slot) {
    if (slot < 0 || slot >= kFileSlots || !slots[slot]) return;
    BufferedFileClose(slots[slot]);
    slots[slot] = nullptr;
}

// Closes every slot, including an adopted print pipe and the debug file.
void FileSlotCloseAll() {
    for (int slot = 0; slot < kFileSlots; ++slot) FileSlotClose(slot);
}

uint64_t FileSlotSerial(int slot) {
    return FileSlot(slot) ? serials[size_t(slot)] : 0;
}

BufferedFile* FileSlot(int slot) {
    return slot >= 0 && slot < kFileSlots ? slots[slot] : nullptr;
}

} // namespace korva::script
