// The text commands: printing at the text cursor (or to the print device), the text colours
// and cursor, text in bitmaps and fonts taken from bitmaps.
#include <algorithm>
#include <string>

#include "bitmaps.h"
#include "font.h"
#include "handlers.h"
#include "interpreter.h"
#include "print_device.h"
#include "screen_state.h"
#include "text_state.h"

namespace korva::script {
namespace {

// A line as TEXT prints it: on the print device when one is open, else on the screen.
void PrintLine(std::string_view text) {
    if (PrintDeviceOpen()) {
        std::string line(text);
        line += "\r\n";
        PrintDeviceWrite(line);
        return;
    }
    PrintText(text);
    PrintText("\n");
}

} // namespace

void Cmd_TEXT() {
    NeedWindow();
    PrintLine(NeedParameter());
}

void Cmd_TEXTNOCR() {
    NeedWindow();
    const std::string text = NeedParameter();
    if (PrintDeviceOpen())
        PrintDeviceWrite(text);
    else
        PrintText(text);
}

void Cmd_TEXTBEGIN() {
    NeedWindow();
    NoParameters();
    std::string line;
    for (;;) {
        switch (NextTextLine(line)) {
        case TextLine::End:
            return;
        case TextLine::LevelEnd:
            SetControl(ControlEndLevel);
            return;
        case TextLine::Line:
            ExpandPercent(line);
            if (line.size() > kValueMax) line.resize(kValueMax);
            PrintLine(line);
            break;
        }
    }
}

void Cmd_TEXTCOLOR() {
    Text().colour = int32_t(NeedNumber());
}

void Cmd_TEXTBACKCOLOR() {
    Text().backColour = int32_t(NeedNumber());
}

void Cmd_TEXTTRANSCOLOR() {
    Text().transparentColour = uint8_t(NeedNumber());
}

void Cmd_TEXTSETXY() {
    const int64_t x = int64_t(NeedNumber()) + Screen().originX;
    const int64_t y = int64_t(NeedNumber()) + Screen().originY;
    // Far outside any screen either way: kept in range so that moving it cannot wrap.
    const auto fit = [](int64_t v) { return int32_t(std::clamp<int64_t>(v, -(1 << 30), 1 << 30)); };
    TextCursorMove(fit(x), fit(y));
}

void Cmd_TEXTX() {
    const std::string var = NeedVariable();
    VarSetInt(var, int32_t(int64_t(Text().cursorX) - Screen().originX));
}

void Cmd_TEXTY() {
    const std::string var = NeedVariable();
    VarSetInt(var, int32_t(int64_t(Text().cursorY) - Screen().originY));
}

void Cmd_TEXTFONTFROMBITMAP() {
    const int32_t handle = NeedNumber();
    if (handle == 0) {
        for (int i = 0; i < 4; ++i) NeedParameter();
        UseBuiltInFont();
        return;
    }
    const int32_t width = NeedNumber();
    const int32_t height = NeedNumber();
    const int32_t first = NeedNumber();
    const int32_t last = NeedNumber();
    const Bitmap* bitmap = handle >= kBitmapHandleBase && handle < kBitmapHandleBase + kBitmapSlots
                               ? BitmapAt(handle - kBitmapHandleBase)
                               : nullptr;
    if (!bitmap) CommandError("  Bad frame parameter:\r\n    ");
    if (!UseFontFromBitmap(*bitmap, width, height, first, last))
        CommandError("  Bad font parameter in command:\r\n    ");
}

void Cmd_BITMAPTEXT() {
    const Bitmap& bitmap = *BitmapAt(BitmapParam());
    const int32_t x = NeedNumber();
    const int32_t y = NeedNumber();
    const std::string text = NeedParameter();
    DrawText(text,
             Canvas{bitmap.pixels.get(), ptrdiff_t(bitmap.width), bitmap.width, bitmap.height}, x,
             y);
}

} // namespace korva::script
