#include "input_wait.h"

#include <algorithm>

#include "decoder/korva.h"
#include "display/korva_display.h"
#include "interpreter.h"
#include "key_names.h"
#include "mouse_areas.h"
#include "platform/input.h"
#include "platform/stop_signals.h"
#include "pointer.h"
#include "state.h"

namespace korva::script {
namespace {

// The longest sleep between looks at the mouse: the pointer follows it this often.
constexpr uint32_t kWaitSliceMs = 10;

// Click counters as far as they were taken.
struct Clicks {
    uint32_t left = 0, right = 0;
};

Clicks& Taken() {
    static Clicks clicks;
    return clicks;
}

// One round's sleep: until an event arrives or the slice (or the limit) is over.
void Sleep(uint32_t elapsed, int64_t limitMs) {
    uint32_t slice = kWaitSliceMs;
    if (limitMs >= 0) slice = uint32_t(std::min<int64_t>(slice, limitMs - int64_t(elapsed)));
    platform::WaitEvents(std::max<uint32_t>(slice, 1));
}

// A wait under a step limit ends soon, as if the window were closed; so does one that a
// stop signal interrupts (the run loop then stops).
bool CutShort(uint32_t elapsed) {
    return (g.stepLimit != 0 && elapsed >= kLimitedWaitMs) || platform::StopSignal() != 0;
}

} // namespace

void InputReset() {
    Taken() = {KorvaDisplayLeftClicks(), KorvaDisplayRightClicks()};
}

std::string WaitForInput(int64_t limitMs) {
    const uint32_t start = SystemTimer();
    for (;;) {
        KorvaSoundService();
        if (KorvaDisplayKeyWaiting()) return KeyName(KorvaDisplayGetKey());
        if (MousePresent() && ScriptWindowOpen()) {
            PointerTrack();
            PointerTakeAreaImage();
            PointerDraw();
            Clicks& taken = Taken();
            if (KorvaDisplayLeftClicks() != taken.left) {
                ++taken.left;
                const PointerState& p = Pointer();
                const MouseArea* area = AreaAt(p.x, p.y);
                if (p.x == -1 && p.y == -1) area = nullptr;
                return area ? std::string(area->Name()) : "LEFT MOUSE";
            }
            if (KorvaDisplayRightClicks() != taken.right) {
                ++taken.right;
                return "RIGHT MOUSE";
            }
        }
        // The timer is unsigned and wraps: what counts is the time since the start.
        const uint32_t elapsed = SystemTimer() - start;
        if (limitMs >= 0 && int64_t(elapsed) >= limitMs) return "DELAY";
        if (CutShort(elapsed)) return std::string(1, char(kCloseKey));
        Sleep(elapsed, limitMs);
    }
}

uint8_t WaitForKey() {
    const uint32_t start = SystemTimer();
    for (;;) {
        KorvaSoundService();
        if (KorvaDisplayKeyWaiting()) return KorvaDisplayGetKey();
        const uint32_t elapsed = SystemTimer() - start;
        if (CutShort(elapsed)) return kCloseKey;
        Sleep(elapsed, -1);
    }
}

} // namespace korva::script
