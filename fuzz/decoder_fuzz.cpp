// Opens a file image from memory and plays it through: every frame, the ring frame and a
// second pass, with rectangles, a colour remap and seeks. Nothing may crash, hang or
// touch memory outside its blocks.
#include <algorithm>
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

uint32_t Load32(const uint8_t* p) {
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

// What one input may ask for, so that the run stays at thousands of inputs a second: the
// programs accept every size, but a header that asks for a huge picture or huge trees only
// makes the fuzzer clear memory.
constexpr uint64_t kMaxPixels = 640 * 512; // the samples' 640x480 stays in
// Pixels decoded per input, over all frames.
constexpr uint64_t kPixelBudget = 1024 * 1024;

bool AsksTooMuch(const uint8_t* data, size_t size) {
    if (size < 104) return false; // refused by the opener at once
    const uint64_t width = Load32(data + 4), height = Load32(data + 8);
    const uint32_t flags = Load32(data + 20);
    const uint64_t rows = (flags & 6) == 2 || (flags & 6) == 4 ? 2 * height : height;
    if (width * rows > kMaxPixels) return true;
    // The trees' memory against the block they are read from: real files keep within a few
    // bytes of memory per byte of block.
    uint64_t treeBytes = 0;
    for (int t = 0; t < 4; ++t) treeBytes += Load32(data + 56 + 4 * t);
    const uint64_t block = std::min<uint64_t>(Load32(data + 52), size);
    if (treeBytes > 8 * block + 4096) return true;
    for (int t = 0; t < 7; ++t)
        if (Load32(data + 24 + 4 * t) > 64 * uint64_t(size) + 4096) return true;
    return false;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (AsksTooMuch(data, size)) return 0;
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
        if (uint64_t(k->Width) * k->Height <= kMaxPixels) {
            const uint32_t format = size > 102 ? (data[102] & 1) | kFormats[data[102] >> 1 & 3] : 0;
            const uint32_t pitch = (k->Width + 8) * (format & KORVA_OUTPUT_16BIT_MASK ? 2 : 1);
            std::vector<uint8_t> picture(size_t(pitch) * (k->Height + 3));
            if (KorvaSetOutput(k, 3, 1, pitch, k->Height + 3, picture.data(), format)) {
                const uint32_t frames = k->Frames < 64 ? k->Frames : 64;
                const uint64_t pixels = std::max<uint64_t>(uint64_t(k->Width) * k->Height, 1);
                const uint64_t steps = std::min<uint64_t>(2 * frames + 2, kPixelBudget / pixels);
                for (uint32_t i = 0; i < std::max<uint64_t>(steps, 2) && !k->ReadFailed; ++i) {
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
