// Files on POSIX descriptors with 64-bit offsets.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace korva::platform {

// Opens an existing regular file for reading, never waiting (a pipe is refused); -1 on
// failure.
int FileOpenRead(const char* path);
// Reads until n bytes came or the file ended; returns the bytes read (0 on error).
size_t FileRead(int fd, void* destination, size_t n);
enum class SeekFrom { Start, Current, End };
// Returns the new position, or -1 on failure.
int64_t FileSeek(int fd, int64_t offset, SeekFrom from);
// Size of the file in bytes, or -1.
int64_t FileSize(int fd);
void FileClose(int fd);

// Opens an existing regular file for reading and writing; -1 on failure.
int FileOpenReadWrite(const char* path);
// Creates a file, or empties an existing one, for reading and writing; a character device
// (a printer, /dev/null) is opened too, a pipe, socket or block device refused; -1 on
// failure.
int FileCreate(const char* path);
// Writes until n bytes went out or an error stopped it; returns the bytes written.
size_t FileWrite(int fd, const void* source, size_t n);

// File times as 100-ns ticks since 1601-01-01 UTC, the unit scripts and their files keep.
// The last-write time, or 0 when it cannot be read.
uint64_t FileWriteTime(int fd);
// Sets the last-access and last-write times (there is no creation time to set here).
bool FileSetTimes(int fd, uint64_t ticks);

// Creates a new file with a unique name in the folder `dir` for reading and writing, visible
// to its owner only; its descriptor (and `path`), or -1.
int FileCreateUnique(const std::string& dir, std::string& path);
// Writes the file's data out to the device; false when that failed.
bool FileSync(int fd);

// Renames or moves `from` to `to` within one file system, refusing when `to` exists (unless
// both name the same file, as a change of case does): false when nothing was moved.
bool FileMoveNoReplace(const char* from, const char* to);

// Why a file cannot be read as a video's bytes: "no such file", "is a folder", "is not a
// regular file", "is empty", the system's reason; empty when it is a readable file with
// something in it.
std::string FileProblem(const char* path);

} // namespace korva::platform
