// Window messages: the pump that turns the user's doings into key codes and click counts,
// repaints, keeps the palette realized and hands the full-screen presenter its picture
// back; the key queue's readers; message boxes.
#include <cstdio>
#include <cstring>

#include "decoder/korva.h"
#include "display/full_screen.h"
#include "display/key_codes.h"
#include "display/layer_state.h"
#include "platform/dialogs.h"
#include "platform/input.h"
#include "platform/stop_signals.h"

namespace korva::display {
namespace {

constexpr uint32_t kMessageBytes = 2048;
// How long a wait for a key sleeps between looks.
constexpr uint32_t kKeyWaitMs = 10;

void Paint() {
    KorvaDisplayBuffer* b = Layer().current;
    if (!b || b->FullScreen || !Layer().window) return;
    // Interlaced presents leave every other row as it was.
    if (b->Blitter && (b->BlitFlags & 0x8))
        platform::FillBlack({0, 0, int32_t(b->DisplayWidth), int32_t(b->DisplayHeight)});
    KorvaDisplayBlit(b, nullptr, 0, 0, 0, 0, b->Width, b->Height);
}

// F11 or "f" (no Ctrl, no Alt) in a window the user may size: the screen-covering view
// goes on or off. Not in the full-screen modes, which cover the screen already.
bool CoverKey(const platform::Event& e) {
    using platform::EventKind;
    const LayerState& layer = Layer();
    if (!layer.userSizing || !layer.window || layer.fullScreen) return false;
    if (e.modifiers & (platform::kCtrl | platform::kAlt)) return false;
    return (e.kind == EventKind::KeyDown && e.key == platform::Key::F11) ||
           (e.kind == EventKind::Char && (e.character == 'f' || e.character == 'F'));
}

void Handle(const platform::Event& e) {
    LayerState& layer = Layer();
    using platform::EventKind;
    if (CoverKey(e)) {
        platform::WindowCoverScreen(!platform::WindowGetState().coversScreen);
        layer.paintPending = true;
        return;
    }
    switch (e.kind) {
    case EventKind::Close:
        layer.keys.Push(KORVA_KEY_CLOSE); // the window stays open
        break;
    case EventKind::KeyDown:
        if (const int code = KeyDownCode(e.key, e.modifiers); code >= 0)
            layer.keys.Push(uint8_t(code));
        break;
    case EventKind::Char:
        if (const int code = CharCode(e.character, e.modifiers); code >= 0)
            layer.keys.Push(uint8_t(code));
        break;
    case EventKind::MouseUp: {
        const platform::WindowState state = platform::WindowGetState();
        const bool inside =
            e.x >= 0 && e.y >= 0 && e.x < state.client.Width() && e.y < state.client.Height();
        if (!inside && !layer.fullScreen) break;
        if (e.button == platform::MouseButton::Left) ++layer.leftClicks;
        if (e.button == platform::MouseButton::Right) ++layer.rightClicks;
        break;
    }
    case EventKind::FocusGained:
        if (layer.fullScreen)
            FullScreenActivated(true);
        else if (layer.current)
            KorvaDisplayRealizePalette(layer.current);
        break;
    case EventKind::FocusLost:
        if (layer.fullScreen) FullScreenActivated(false);
        break;
    case EventKind::PaletteChanged:
        if (layer.current && !layer.fullScreen) KorvaDisplayRealizePalette(layer.current);
        break;
    case EventKind::Exposed:
        layer.paintPending = true;
        break;
    case EventKind::Moved:
        // A window the user dragged still starts on a multiple of 8.
        if (const int32_t x = AlignedClientX(e.x); x != e.x && layer.window)
            platform::WindowPlace(x, e.y, layer.clientWidth, layer.clientHeight);
        break;
    default:
        break;
    }
}

} // namespace
} // namespace korva::display

using namespace korva;
using namespace korva::display;

extern "C" void KorvaDisplayPumpMessages(void) {
    platform::Event e;
    while (platform::PollEvent(e)) Handle(e);
    LayerState& layer = Layer();
    if (layer.paintPending) {
        layer.paintPending = false;
        Paint();
    }
}

extern "C" uint32_t KorvaDisplayKeyWaiting(void) {
    KorvaDisplayPumpMessages();
    return Layer().keys.Empty() ? 0 : 1;
}

extern "C" uint32_t KorvaDisplayCloseWaiting(void) {
    KorvaDisplayPumpMessages();
    return Layer().keys.Holds(KORVA_KEY_CLOSE) ? 1 : 0;
}

extern "C" uint8_t KorvaDisplayGetKey(void) {
    for (;;) {
        KorvaDisplayPumpMessages();
        if (!Layer().keys.Empty()) return Layer().keys.Pop();
        // Asked to end by a signal: the wait ends as if the window were closed.
        if (platform::StopSignal() != 0) return KORVA_KEY_CLOSE;
        KorvaSoundService();
        platform::WaitEvents(kKeyWaitMs);
    }
}

extern "C" void KorvaDisplayIdle(uint32_t ms) {
    platform::Idle(ms);
}

extern "C" uint32_t KorvaDisplayLeftClicks(void) {
    return Layer().leftClicks;
}

extern "C" uint32_t KorvaDisplayRightClicks(void) {
    return Layer().rightClicks;
}

extern "C" void KorvaDisplayMessage(const char* title, const char* text1, const char* text2,
                                    const char* text3, uint8_t stop) {
    auto* text = static_cast<char*>(KorvaAlloc(kMessageBytes));
    if (!text) return;
    // Texts are kept with a leading blank; the box drops the first one. Longer texts than
    // the block holds are cut.
    if (text1 && *text1 == ' ') ++text1;
    std::snprintf(text, kMessageBytes, "%s%s%s", text1 ? text1 : "", text2 ? text2 : "",
                  text3 ? text3 : "");
    platform::MessageBox(title ? title : ProgramTitle(), text, platform::Buttons::Ok,
                         stop == 1 ? platform::BoxIcon::Stop : platform::BoxIcon::None);
    KorvaFree(text);
}
