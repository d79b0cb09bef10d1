// The display layer's process-wide state: the window, the current buffer, the screen facts,
// the key queue and click counters, and what the last closed buffer was.
#pragma once

#include <array>
#include <cstdint>

#include "display/korva_display.h"
#include "platform/window.h"

struct KorvaWindow {
    int unused;
};

namespace korva::display {

// Up to 64 key codes in arrival order; a code arriving when 64 wait is dropped.
class KeyQueue {
  public:
    static constexpr uint32_t kCapacity = 64;
    void Push(uint8_t code) {
        if (count_ < kCapacity) codes_[count_++] = code;
    }
    bool Empty() const { return count_ == 0; }
    uint32_t Count() const { return count_; }
    bool Holds(uint8_t code) const {
        for (uint32_t i = 0; i < count_; ++i)
            if (codes_[i] == code) return true;
        return false;
    }
    uint8_t Pop();

  private:
    std::array<uint8_t, kCapacity> codes_{};
    uint32_t count_ = 0;
};

struct ScreenFactsNow {
    uint32_t screenColors = 0;
    uint32_t paletteSize = 0;
    uint32_t staticCount = 0; // reserved at each end of an 8-bit screen's palette
    platform::PixelFormat format = platform::PixelFormat::Xrgb8888;
};

struct LayerState {
    bool window = false;
    KorvaWindow token{};
    KorvaDisplayBuffer* current = nullptr;
    KorvaDisplayBuffer* fullScreen = nullptr; // the buffer the presenter shows
    bool flushed = false;                     // the system palette was cleared once
    char title[256] = "";
    bool titleSet = false;
    uint32_t stretchWidth = 0, stretchHeight = 0;
    platform::WindowFrame frame;                // measured when the window was made
    uint32_t clientWidth = 0, clientHeight = 0; // as last placed
    bool paintPending = false;                  // the window must be drawn again at the next pump
    bool userSizing = false;                    // KorvaDisplayLetUserSize
    KeyQueue keys;
    uint32_t leftClicks = 0, rightClicks = 0;
    char lastDescription[KORVA_DISPLAY_DESCRIPTION_SIZE] = "";
    uint32_t lastScreenColors = 0;
};

LayerState& Layer();
ScreenFactsNow ReadScreenFacts();
const char* ProgramTitle();
// Where a client area asked for at clientX really starts on the screen.
int32_t AlignedClientX(int32_t clientX);

} // namespace korva::display
