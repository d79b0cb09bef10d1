// One pass over a video's frames through the decoding library, each frame decoded on top of
// the one before into a zero-filled 8-bit buffer.
#pragma once

#include <cstdint>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

#include "decoder/korva.h"

namespace korva::tools {

class FrameWalker {
  public:
    // openFlags: extra KorvaOpen flags, such as KORVA_OPEN_PLAIN_HEIGHT for the stored rows.
    // Throws std::runtime_error when the file cannot be opened or its frames not shown.
    FrameWalker(const std::string& path, uint32_t openFlags);
    ~FrameWalker();
    FrameWalker(const FrameWalker&) = delete;
    FrameWalker& operator=(const FrameWalker&) = delete;

    // Decodes the next of frames 0 .. Frames - 1; false after the last. Throws
    // std::runtime_error for a frame that cannot be read or is corrupt.
    bool next();
    uint32_t index() const { return index_ - 1; } // the frame next() decoded last

    uint32_t width() const { return k_->Width; }
    uint32_t height() const { return k_->Height; } // rows of the output
    uint32_t frames() const { return k_->Frames; }
    const std::vector<uint8_t>& picture() const { return picture_; }
    std::span<const uint8_t> palette() const { return {k_->Palette, sizeof k_->Palette}; }
    const Korva& record() const { return *k_; }

  private:
    std::string path_;
    Korva* k_ = nullptr;
    std::vector<uint8_t> picture_;
    uint32_t index_ = 0;
};

} // namespace korva::tools
