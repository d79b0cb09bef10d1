// A file read and written through one buffer that switches between reading and writing at
// the logical position: the interpreter's script files, the scripts' own files, the print
// device and the debug trace all go through it.
#pragma once

#include <cstdint>
#include <string>

namespace korva::script {

struct BufferedFile {
    int Handle = -1;         // descriptor; -1 when closed
    bool WriteError = false; // a write wrote fewer bytes than asked
    std::string Name;        // as opened, at most 127 characters
    uint8_t* Buffer = nullptr;
    uint32_t BufferSize = 0; // 0: unbuffered
    uint32_t Valid = 0;      // reading: bytes of the last refill; writing: the capacity
    uint32_t Pos = 0;
    int64_t BufferStart = 0; // reading: offset after the buffered bytes; writing: of the first
    int64_t FileSize = -1;   // -1 until measured
    bool Writing = false;
};

// Opens an existing file for reading (readWrite: for reading and writing); null on failure.
BufferedFile* BufferedFileOpen(const char* name, uint32_t bufferSize, bool readWrite);
// Creates or truncates a file for reading and writing; null on failure.
BufferedFile* BufferedFileCreate(const char* name, uint32_t bufferSize);
// Takes over an open descriptor (a pipe, say) in write mode; null for -1.
BufferedFile* BufferedFileAdopt(int descriptor, const char* name, uint32_t bufferSize);
// Writes out what is buffered, closes and frees. Null is ignored.
void BufferedFileClose(BufferedFile* f);

uint32_t BufferedFileRead(BufferedFile* f, void* data, uint32_t n);
int BufferedFileReadByte(BufferedFile* f); // -1 at the end
uint32_t BufferedFileWrite(BufferedFile* f, const void* data, uint32_t n);
void BufferedFileWriteByte(BufferedFile* f, uint8_t byte);
void BufferedFileFlush(BufferedFile* f);

void BufferedFileSeek(BufferedFile* f, int64_t offset);
int64_t BufferedFilePosition(const BufferedFile* f);
int64_t BufferedFileSize(BufferedFile* f);
bool BufferedFileAtEnd(BufferedFile* f);

// A line of at most count - 1 characters, without its line end.
void BufferedFileReadLine(BufferedFile* f, std::string& text, uint32_t count);

// High 32 bits of the last-write time in 100-ns units since 1601 (the scripts' file times).
uint32_t BufferedFileGetTime(BufferedFile* f);
void BufferedFileSetTime(BufferedFile* f, uint32_t t);

} // namespace korva::script
