#include "display/layer_state.h"

#include <algorithm>

namespace korva::display {

uint8_t KeyQueue::Pop() {
    if (count_ == 0) return 0;
    const uint8_t code = codes_[0];
    std::copy(codes_.begin() + 1, codes_.begin() + count_, codes_.begin());
    --count_;
    return code;
}

LayerState& Layer() {
    static LayerState state;
    return state;
}

// Taken at every buffer open: the screen's depth may differ from one window system to the
// next, and nothing here costs much.
ScreenFactsNow ReadScreenFacts() {
    const platform::ScreenFacts screen = platform::Screen();
    ScreenFactsNow facts;
    facts.format = screen.format;
    facts.screenColors = 1u << std::min(platform::BitsPerPixel(screen.format), 24u);
    facts.paletteSize = std::min(facts.screenColors, 256u);
    const uint32_t staticBase = facts.screenColors == 256 ? screen.reservedColours / 2 : 0;
    facts.staticCount = screen.noStatic ? 1 : staticBase;
    return facts;
}

const char* ProgramTitle() {
    return Layer().titleSet ? Layer().title : "Korvane";
}

} // namespace korva::display
