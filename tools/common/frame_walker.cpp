/*
 * Wraps one open decoder record and the 8-bit buffer it draws into. The constructor opens the file
 * and attaches the buffer, each call to next() steps to one frame and decodes it in order, and the
 * destructor closes the record.
 */
#include "tools/common/frame_walker.h"
#include "tools/common/open_problem.h"

namespace korva::tools {

FrameWalker::FrameWalker(const std::string& path, uint32_t openFlags) : path_(path) {
    // Every frame is wanted, however long decoding takes.
    k_ = KorvaOpen(path.c_str(), openFlags | KORVA_OPEN_NEVER_DROP, 0xFFFFFFFFu);
    if (!k_) throw std::runtime_error(CannotOpen(path));
    picture_.assign(size_t(k_->Width) * k_->Height, 0);
    // A zero width or height leaves the buffer empty, and then no output is attached at all.
    if (!picture_.empty() && !KorvaSetOutput(k_, 0, 0, k_->Width, k_->Height, picture_.data(), 0)) {
        const bool stretched = k_->Flags & (KORVA_OPEN_INTERLACED | KORVA_OPEN_DOUBLED);
        // The record is closed here because the destructor does not run when a constructor throws.
        KorvaClose(k_);
        throw std::runtime_error("cannot decode " + path + ": output refused" +
                                 (stretched ? " (try the stored rows)" : ""));
    }
}

FrameWalker::~FrameWalker() {
    KorvaClose(k_);
}

bool FrameWalker::next() {
    if (index_ >= k_->Frames) return false;
    // Frame 0 decodes from the state KorvaOpen leaves, and each later call advances first, so the
    // record never steps past the last frame.
    if (index_ > 0) KorvaAdvanceFrame(k_);
    KorvaDecodeFrame(k_);
    if (k_->ReadFailed || k_->BadFrames)
        throw std::runtime_error(
            path_ + ": frame " + std::to_string(index_) +
            (k_->ReadFailed ? " could not be read (file ends early)" : " has corrupt data"));
    ++index_;
    return true;
}

} // namespace korva::tools
