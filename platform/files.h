// Files on POSIX descriptors with 64-bit offsets.
#pragma once

#include <cstddef>
#include <cstdint>

namespace korva::platform {

// Opens an existing file for reading; -1 on failure.
int FileOpenRead(const char* path);
// Reads until n bytes came or the file ended; returns the bytes read (0 on error).
size_t FileRead(int fd, void* destination, size_t n);
enum class SeekFrom { Start, Current, End };
// Returns the new position, or -1 on failure.
int64_t FileSeek(int fd, int64_t offset, SeekFrom from);
// Size of the file in bytes, or -1.
int64_t FileSize(int fd);
void FileClose(int fd);

} // namespace korva::platform
