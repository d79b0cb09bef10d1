// Opens a file image from memory and plays it through: every frame, the ring frame and a
// second pass, with rectangles, a colour remap and seeks. Nothing may crash, hang or
// touch memory outside its blocks.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <sys/mman.h>
#include <unistd.h>
#include <vector>

#include "decoder/korva.h"

namespace {

// The decoder reads through descriptors, so the image goes into an anonymous memory file.
int MemoryFile(const uint8_t* data, size_t size) {
    int fd = memfd_create("krv", MFD_CLOEXEC);
    if (fd < 0) return -1;
    if (size && ::write(fd, data, size) != ssize_t(size)) {
        ::close(fd);
        return -1;
    }
    ::lseek(fd, 0, SEEK_SET);
    return fd;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    int fd = MemoryFile(data, size);
    if (fd < 0) return 0;
    // Flags come from the image itself so that buffering, height modes and output layouts
    // get fuzzed.
    static constexpr uint32_t kHeightModes[4] = {0, KORVA_OPEN_INTERLACED, KORVA_OPEN_PLAIN_HEIGHT,
                                                 KORVA_OPEN_DOUBLED};
    static constexpr uint32_t kFormats[4] = {0, 0x80000000u, 0xC0000000u, 0x40000000u};
    uint32_t flags = KORVA_OPEN_HANDLE;
    if (size > 101) {
        if (data[100] & 1) flags |= KORVA_OPEN_PRELOAD;
        flags |= kHeightModes[data[101] & 3];
    }
    Korva* k = KorvaOpen(&fd, flags, 0xFFFFFFFFu);
    if (k) {
        // Keep pictures small enough for many runs a second.
        if (uint64_t(k->Width) * k->Height <= (1u << 20)) {
            const uint32_t format = size > 102 ? (data[102] & 1) | kFormats[data[102] >> 1 & 3] : 0;
            const uint32_t pitch = (k->Width + 8) * (format & KORVA_OUTPUT_16BIT_MASK ? 2 : 1);
            std::vector<uint8_t> picture(size_t(pitch) * (k->Height + 3));
            if (KorvaSetOutput(k, 3, 1, pitch, k->Height + 3, picture.data(), format)) {
                const uint32_t frames = k->Frames < 64 ? k->Frames : 64;
                for (uint32_t i = 0; i < 2 * frames + 2 && !k->ReadFailed; ++i) {
                    KorvaDecodeFrame(k);
                    if (k->PaletteChanged && i == 3) KorvaColorRemap(k, k->Palette, 16, 0);
                    while (KorvaNextDirtyRect(k, i % 3)) {
                    }
                    KorvaAdvanceFrame(k);
                    if (i == frames) KorvaSeekFrame(k, 1);
                }
            }
        }
        KorvaClose(k);
    }
    ::close(fd);
    return 0;
}
