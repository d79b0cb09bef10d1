// A video written to a temporary file and opened, for decoder tests.
#pragma once

#include <vector>

#include "decoder/korva.h"
#include "tests/support/files.h"
#include "tools/writer/video_writer.h"

namespace korva::test {

class Clip {
  public:
    explicit Clip(const std::vector<uint8_t>& bytes, uint32_t flags = 0,
                  uint32_t extra = 0xFFFFFFFFu)
        : file_(bytes), k(KorvaOpen(file_.c_str(), flags, extra)) {}
    explicit Clip(const writer::Video& v, uint32_t flags = 0, uint32_t extra = 0xFFFFFFFFu)
        : Clip(writer::WriteVideo(v), flags, extra) {}
    ~Clip() { KorvaClose(k); }
    Clip(const Clip&) = delete;
    Clip& operator=(const Clip&) = delete;

    // A Width x Height 8-bit top-down buffer filled with `fill`, set as the output.
    std::vector<uint8_t>& Output(uint8_t fill = 0) {
        picture.assign(size_t(k->Width) * k->Height, fill);
        KorvaSetOutput(k, 0, 0, k->Width, k->Height, picture.data(), 0);
        return picture;
    }
    uint8_t At(uint32_t x, uint32_t y) const { return picture[size_t(y) * k->Width + x]; }
    const std::string& path() const { return file_.path(); }

  private:
    TempFile file_;

  public:
    Korva* k;
    std::vector<uint8_t> picture;
};

// Runs of `type` covering exactly `blocks` blocks, cut into the available run codes.
std::vector<writer::Run> RunsOf(writer::BlockType type, uint32_t blocks, uint8_t colour = 0);

// A video of one frame per entry of `frames`, each frame's video given as runs.
writer::Video VideoOf(uint32_t width, uint32_t height,
                      std::vector<std::vector<writer::Run>> frames);

} // namespace korva::test
