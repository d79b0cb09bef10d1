/*
 * Reads and writes one file through one buffer, with Valid, Pos and BufferStart together giving
 * the logical position. When reading, the buffer holds the Valid bytes that end at BufferStart;
 * when writing, it holds the Pos bytes that start at BufferStart, and Valid is the capacity.
 * ToReading and ToWriting switch modes, flushing or seeking so that the descriptor's pointer is at
 * BufferStart again. Buffer memory is taken on the first read or write. FileSize is measured on
 * first need, then raised by writes and lowered by short reads.
 */
#include "buffered_file.h"

#include <algorithm>
#include <cstring>

#include "platform/files.h"
#include "platform/memory.h"

namespace korva::script {

namespace pf = korva::platform;

namespace {

constexpr size_t kNameMax = 127;

// The descriptor's own pointer always stands at BufferStart in both modes, so that refills,
// flushes and direct transfers need no seek of their own.
int64_t Logical(const BufferedFile& f) {
    // Example: reading with BufferStart 4096, Valid 4096 and Pos 10 gives 10; writing with
    // BufferStart 4096 and Pos 10 gives 4106.
    return f.Writing ? f.BufferStart + f.Pos : f.BufferStart - f.Valid + f.Pos;
}

bool IsOpen(const BufferedFile* f) {
    return f && f->Handle >= 0;
}

// Without memory for the buffer the file keeps working, byte for byte through the system.
void EnsureBuffer(BufferedFile& f) {
    if (f.Buffer || f.BufferSize == 0) return;
    f.Buffer = static_cast<uint8_t*>(KorvaAlloc(f.BufferSize));
    // A failed allocation leaves Valid at 0, so every later read and write takes the direct path
    // to the descriptor.
    if (!f.Buffer) f.BufferSize = f.Valid = f.Pos = 0;
}

void Flush(BufferedFile& f) {
    if (!f.Writing || f.Pos == 0) return;
    const size_t written = pf::FileWrite(f.Handle, f.Buffer, f.Pos);
    if (written < f.Pos) f.WriteError = true;
    // Only the bytes that reached the file advance BufferStart. Pos goes back to 0 even after a
    // short write, with WriteError set.
    f.BufferStart += int64_t(written);
    f.Pos = 0;
}

// A size measured before writes past it would make the end come too early.
void NoteGrowth(BufferedFile& f) {
    if (f.FileSize >= 0) f.FileSize = std::max(f.FileSize, Logical(f));
}

void ToReading(BufferedFile& f) {
    Flush(f);
    f.Writing = false;
    f.Pos = f.Valid = f.BufferSize; // nothing buffered: the logical position is BufferStart
}

void ToWriting(BufferedFile& f) {
    const int64_t at = Logical(f);
    // Reading leaves the descriptor past the buffered bytes, so it is moved back to the logical
    // position for the writes to land there.
    if (at != f.BufferStart) pf::FileSeek(f.Handle, at, pf::SeekFrom::Start);
    f.BufferStart = at;
    f.Writing = true;
    f.Pos = 0;
    f.Valid = f.BufferSize;
}

BufferedFile* NewFile(int fd, const char* name, uint32_t bufferSize, bool writing) {
    if (fd < 0) return nullptr;
    auto* f = new BufferedFile;
    f->Handle = fd;
    f->Name.assign(name, std::min(std::strlen(name), kNameMax));
    f->BufferSize = bufferSize;
    f->Writing = writing;
    f->Valid = bufferSize;
    // A reader starts with Pos equal to Valid, an empty buffer, so its first read refills.
    f->Pos = writing ? 0 : bufferSize;
    return f;
}

} // namespace

BufferedFile* BufferedFileOpen(const char* name, uint32_t bufferSize, bool readWrite) {
    if (!name) return nullptr;
    const int fd = readWrite ? pf::FileOpenReadWrite(name) : pf::FileOpenRead(name);
    // Files opened here start in read mode even with readWrite; the first write switches the mode.
    return NewFile(fd, name, bufferSize, false);
}

BufferedFile* BufferedFileCreate(const char* name, uint32_t bufferSize) {
    if (!name) return nullptr;
    return NewFile(pf::FileCreate(name), name, bufferSize, true);
}

BufferedFile* BufferedFileAdopt(int descriptor, const char* name, uint32_t bufferSize) {
    if (!name) return nullptr;
    return NewFile(descriptor, name, bufferSize, true);
}

void BufferedFileClose(BufferedFile* f) {
    if (!f) return;
    if (IsOpen(f)) {
        Flush(*f);
        pf::FileClose(f->Handle);
    }
    KorvaFree(f->Buffer);
    delete f;
}

uint32_t BufferedFileRead(BufferedFile* f, void* data, uint32_t n) {
    if (!IsOpen(f) || n == 0) return 0;
    if (f->Writing) ToReading(*f);
    EnsureBuffer(*f);
    auto* out = static_cast<uint8_t*>(data);
    uint32_t done = 0;
    for (;;) {
        const uint32_t take = std::min(n - done, f->Valid - f->Pos);
        if (take > 0) {
            std::memcpy(out + done, f->Buffer + f->Pos, take);
            f->Pos += take;
            done += take;
        }
        if (done == n) return done;
        const uint32_t rest = n - done;
        // A remainder of at least the last refill's size, or any remainder when Valid is 0, is
        // read straight into the caller's memory. After that one system read the call ends,
        // however many bytes arrived.
        if (rest >= f->Valid) {
            const size_t got = pf::FileRead(f->Handle, out + done, rest);
            f->BufferStart += int64_t(got);
            done += uint32_t(got);
            break;
        }
        const size_t got = pf::FileRead(f->Handle, f->Buffer, f->BufferSize);
        f->Valid = uint32_t(got);
        f->Pos = 0;
        f->BufferStart += int64_t(got);
        // A refill of 0 bytes is the end of the file.
        if (got == 0) break;
    }
    // The file ended before the size measured at first: a file cut short by someone else
    // must still come to its end, or line readers would wait on it forever.
    if (done < n && f->FileSize > Logical(*f)) f->FileSize = Logical(*f);
    return done;
}

int BufferedFileReadByte(BufferedFile* f) {
    // Bytes already buffered for reading are served without a call.
    if (IsOpen(f) && !f->Writing && f->Pos < f->Valid) return f->Buffer[f->Pos++];
    uint8_t byte = 0;
    return BufferedFileRead(f, &byte, 1) == 1 ? byte : -1;
}

uint32_t BufferedFileWrite(BufferedFile* f, const void* data, uint32_t n) {
    if (!IsOpen(f) || n == 0) return 0;
    EnsureBuffer(*f);
    if (!f->Writing) ToWriting(*f);
    const auto* in = static_cast<const uint8_t*>(data);
    uint32_t done = 0;
    for (;;) {
        uint32_t rest = n - done;
        // A request at least as large as the buffer goes straight out unless it completes
        // bytes already waiting there.
        if (f->Pos < f->Valid && (f->Pos > 0 || f->Valid >= rest)) {
            const uint32_t take = std::min(rest, f->Valid - f->Pos);
            std::memcpy(f->Buffer + f->Pos, in + done, take);
            f->Pos += take;
            done += take;
            if (done == n) break;
        }
        Flush(*f);
        rest = n - done;
        if (rest < f->Valid) continue;
        const size_t written = pf::FileWrite(f->Handle, in + done, rest);
        if (written < rest) f->WriteError = true;
        f->BufferStart += int64_t(written);
        done += uint32_t(written);
        break;
    }
    // Writes past the measured size raise it, so BufferedFileAtEnd and BufferedFileSize see the
    // growth.
    NoteGrowth(*f);
    return done;
}

void BufferedFileWriteByte(BufferedFile* f, uint8_t byte) {
    BufferedFileWrite(f, &byte, 1);
}

void BufferedFileFlush(BufferedFile* f) {
    if (IsOpen(f)) Flush(*f);
}

void BufferedFileSeek(BufferedFile* f, int64_t offset) {
    if (!IsOpen(f) || offset < 0) return;
    const int64_t at = Logical(*f);
    if (offset == at) return;
    // The size is raised before leaving a position reached by writing, since the new position no
    // longer shows it.
    NoteGrowth(*f);
    if (!f->Writing) {
        const int64_t first = f->BufferStart - f->Valid;
        // Example: with BufferStart 8192 and Valid 4096, a seek to 5000 only sets Pos to 904, and
        // the descriptor stays where it is.
        if (f->Pos < f->Valid && offset >= first && offset < f->BufferStart) {
            f->Pos = uint32_t(offset - first);
            return;
        }
        // Otherwise the buffer is emptied so that the next read refills from the new place.
        f->Pos = f->Valid;
    } else {
        Flush(*f);
    }
    // A refused seek leaves the pointer, and with it the position, where it was.
    if (pf::FileSeek(f->Handle, offset, pf::SeekFrom::Start) >= 0) f->BufferStart = offset;
}

int64_t BufferedFilePosition(const BufferedFile* f) {
    return IsOpen(f) ? Logical(*f) : 0;
}

int64_t BufferedFileSize(BufferedFile* f) {
    if (!IsOpen(f)) return 0;
    // Measured once; a negative answer from the system counts as 0.
    if (f->FileSize < 0) f->FileSize = std::max<int64_t>(0, pf::FileSize(f->Handle));
    return std::max(f->FileSize, Logical(*f));
}

bool BufferedFileAtEnd(BufferedFile* f) {
    if (!IsOpen(f)) return true;
    if (f->FileSize < 0) f->FileSize = std::max<int64_t>(0, pf::FileSize(f->Handle));
    return Logical(*f) >= f->FileSize;
}

void BufferedFileReadLine(BufferedFile* f, std::string& text, uint32_t count) {
    text.clear();
    if (count < 2) return; // room for the terminator only
    // Reading stops at count - 1 characters, at the file's end or after a newline. Then every
    // trailing carriage return and newline is stripped.
    while (text.size() < count - 1 && !BufferedFileAtEnd(f)) {
        const int c = BufferedFileReadByte(f);
        if (c < 0) break;
        text.push_back(char(c));
        if (c == '\n') break;
    }
    while (!text.empty() && (text.back() == '\r' || text.back() == '\n')) text.pop_back();
}

uint32_t BufferedFileGetTime(BufferedFile* f) {
    if (!IsOpen(f)) return 0;
    // Only the high 32 bits of the time are kept; BufferedFileSetTime shifts t back into those
    // bits with the low 32 bits zero.
    return uint32_t(pf::FileWriteTime(f->Handle) >> 32);
}

void BufferedFileSetTime(BufferedFile* f, uint32_t t) {
    if (!IsOpen(f)) return;
    // The buffer is flushed first, so that writing it out does not come after the time is set.
    Flush(*f);
    pf::FileSetTimes(f->Handle, uint64_t(t) << 32);
}

} // namespace korva::script
