// The 64 file slots shared by script files being loaded, the scripts' open files (handles
// 5000 + slot), the print device and the debug trace.
#pragma once

#include "buffered_file.h"

#include <cstdint>
#include <string>

namespace korva::script {

constexpr int kFileSlots = 64;
constexpr int kNoSlot = 255;

enum FileSlotMode {
    SlotRead = 0,      // an existing file, others may read it too
    SlotCreate = 1,    // created or truncated, reading and writing, not shared
    SlotReadWrite = 2, // an existing file for reading and writing
};

// The first free slot with the file opened in it, or kNoSlot.
int FileSlotOpen(const char* name, int mode);
void FileSlotClose(int slot); // an empty slot is ignored
void FileSlotCloseAll();
// Puts a file opened elsewhere (the print device's pipe) into the first free slot; kNoSlot
// (and the file closed) when none is free.
int FileSlotAdopt(BufferedFile* file);
// A number that tells apart every file a slot has held (0 for an empty slot), so that a slot
// remembered elsewhere can be checked to still hold the same file.
uint64_t FileSlotSerial(int slot);
// The file in a slot, or null for an empty or out-of-range slot.
BufferedFile* FileSlot(int slot);

// Confines the files that scripts name to the directory `root` (an empty root lifts it):
// names that lead outside, through "..", absolute paths or links, are refused.
void SetFileSandbox(const std::string& root);
// The sandbox folder, empty when there is none.
const std::string& FileSandbox();
// Whether a full path may be touched: always without a sandbox, else when it lies inside.
bool InsideSandbox(const std::string& path);
// The path a script's file name stands for ("\" separators, names matched without regard to
// case), or empty when it does not resolve or lies outside the sandbox. `creating`: the last
// component may be new.
std::string ResolveFileName(const char* name, bool creating);

} // namespace korva::script
