/*
 * Reads a debug switch once from the profile and writes debug text only while its low byte is 1.
 * RecordAlloc and RecordFree keep each record's MemoryInUse and PeakMemory, so RecordFree must be
 * given the byte count used for RecordAlloc.
 */
#include <cstdio>

#include "decoder/record.h"
#include "platform/settings.h"

namespace korva {
namespace {
uint32_t debugSwitch = 0; // 0x1000 set once read
} // namespace

void ReadDebugSwitch() {
    if (debugSwitch & 0x1000) return;
    // Bit 0x1000 marks the switch as read, so a stored 0 is not read again on each call.
    debugSwitch = uint32_t(platform::ProfileInt("Korvane", "Debug", 0)) | 0x1000;
}

bool DebugOn() {
    return (debugSwitch & 0xFF) == 1;
}

void Debug(const char* text) {
    if (DebugOn()) platform::DebugText(text);
}

void DebugWithNumber(const char* text, uint64_t number) {
    if (!DebugOn()) return;
    char line[160];
    std::snprintf(line, sizeof line, "%s%llu\r\n", text, static_cast<unsigned long long>(number));
    platform::DebugText(line);
}

void* RecordAlloc(Korva* k, uint32_t bytes) {
    void* block = KorvaAlloc(bytes);
    if (block) {
        k->MemoryInUse += bytes;
        if (k->MemoryInUse > k->PeakMemory) k->PeakMemory = k->MemoryInUse;
    }
    return block;
}

void RecordFree(Korva* k, void* block, uint32_t bytes) {
    if (!block) return;
    KorvaFree(block);
    k->MemoryInUse -= bytes;
}

} // namespace korva
