// The input commands: keys and clicks by name, typed lines at the text cursor or in a framed
// box, and message boxes with the buttons a script asks for.
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "font.h"
#include "handlers.h"
#include "input_wait.h"
#include "interpreter.h"
#include "platform/dialogs.h"
#include "pointer.h"
#include "screen_state.h"
#include "text_state.h"

namespace korva::script {
namespace {

// The longest line that can be typed: what a value holds.
int64_t LineLimit(int32_t n) {
    return std::clamp<int64_t>(n, 0, int64_t(kValueMax));
}

// Edits a line at the text cursor: printable keys are typed while there is room, backspace
// takes the last one back, Enter ends a line that has something, Escape (or Enter on an empty
// line) gives up. The close box gives up too: nothing else could end the wait.
std::string EditLine(int64_t limit) {
    std::string text;
    for (;;) {
        const uint8_t key = WaitForKey();
        if (key == 8) {
            if (text.empty()) continue;
            text.pop_back();
            PrintText("\b");
        } else if (key >= 32 && key <= 127) {
            if (int64_t(text.size()) >= limit) continue;
            text += char(key);
            PrintText(text.substr(text.size() - 1));
        } else if (key == 13 || key == 27 || key == kCloseKey) {
            if (key != 13) text.clear();
            PrintText("\n");
            return text;
        }
    }
}

void FillRect(const Canvas& c, int64_t x, int64_t y, int64_t w, int64_t h, uint8_t colour) {
    const int64_t left = std::max<int64_t>(x, 0), top = std::max<int64_t>(y, 0);
    const int64_t right = std::min<int64_t>(x + w, c.width);
    const int64_t bottom = std::min<int64_t>(y + h, c.height);
    for (int64_t row = top; row < bottom && left < right; ++row)
        std::memset(c.origin + row * c.step + left, colour, size_t(right - left));
}

// An outline through the corner pixels (x0, y0) and (x1, y1), both included.
void Outline(const Canvas& c, int64_t x0, int64_t y0, int64_t x1, int64_t y1, uint8_t colour) {
    FillRect(c, x0, y0, x1 - x0 + 1, 1, colour);
    FillRect(c, x0, y1, x1 - x0 + 1, 1, colour);
    FillRect(c, x0, y0, 1, y1 - y0 + 1, colour);
    FillRect(c, x1, y0, 1, y1 - y0 + 1, colour);
}

} // namespace

void Cmd_INPUTCHAR() {
    NeedWindow();
    const std::string var = NeedVariable();
    VarSet(var, WaitForInput(-1));
}

void Cmd_INPUTCHARORDELAY() {
    NeedWindow();
    const std::string var = NeedVariable();
    const int32_t n = NeedNumber();
    // -1 waits without a limit; other negative limits have passed already.
    VarSet(var, WaitForInput(n == -1 ? -1 : std::max(n, 0)));
}

void Cmd_INPUTSTR() {
    NeedWindow();
    const std::string var = NeedVariable();
    const int64_t limit = LineLimit(NeedNumber());
    const std::string prompt = NeedParameter();
    PointerHide();
    PrintText(prompt);
    VarSet(var, EditLine(limit));
}

void Cmd_INPUTSTRWIN() {
    NeedWindow();
    const std::string var = NeedVariable();
    const int32_t x = NeedNumber();
    const int32_t y = NeedNumber();
    const int64_t limit = LineLimit(NeedNumber());
    const std::string prompt = NeedParameter();

    const Font& font = ActiveFont();
    const int64_t w = font.width, h = font.height;
    const int64_t boxWidth = w * (std::max<int64_t>(int64_t(prompt.size()), limit) + 4);
    const int64_t boxHeight = 6 * h;
    // -1 centres on the screen whatever the origin; other places start on a multiple of 4.
    const auto centre = [](int64_t screen, int64_t size) {
        return std::max<int64_t>((screen - size) / 2, 0);
    };
    const int64_t boxX =
        x == -1 ? centre(ScreenWidth(), boxWidth) : (int64_t(x) + Screen().originX) & ~int64_t(3);
    const int64_t boxY =
        y == -1 ? centre(ScreenHeight(), boxHeight) : int64_t(y) + Screen().originY;

    KorvaDisplayBuffer& b = *ScreenBuffer();
    const Canvas screen{BufferRow(b, 0), BufferRowStep(b), b.Width, b.Height};
    PointerHide();
    // What the box covers, as far as it lies on the screen, comes back afterwards.
    const int64_t left = std::max<int64_t>(boxX, 0), top = std::max<int64_t>(boxY, 0);
    const int64_t right = std::min<int64_t>(boxX + boxWidth, b.Width);
    const int64_t bottom = std::min<int64_t>(boxY + boxHeight, b.Height);
    const int64_t savedWidth = std::max<int64_t>(right - left, 0);
    std::vector<uint8_t> saved(size_t(savedWidth * std::max<int64_t>(bottom - top, 0)));
    // A box wholly left or right of the screen covers nothing there.
    for (int64_t row = top; savedWidth > 0 && row < bottom; ++row)
        std::memcpy(saved.data() + (row - top) * savedWidth,
                    screen.origin + row * screen.step + left, size_t(savedWidth));

    const TextState& text = Text();
    FillRect(screen, boxX, boxY, boxWidth, boxHeight, uint8_t(text.backColour));
    Outline(screen, boxX + 1, boxY + 1, boxX + boxWidth - 2, boxY + boxHeight - 2,
            uint8_t(text.colour));
    DrawText(prompt, screen, boxX + (boxWidth - int64_t(prompt.size()) * w) / 2, boxY + 3 * h / 2);
    const int64_t g = (boxWidth - limit * w) / 2;
    Outline(screen, boxX + g - w / 2, boxY + 4 * h - 4, boxX + g - w / 2 + w * (limit + 1),
            boxY + 5 * h, uint8_t(text.colour));
    PresentRect(left, top, savedWidth, bottom - top);

    TextCursorMove(int32_t(std::clamp<int64_t>(boxX + g, -(1 << 30), 1 << 30)),
                   int32_t(std::clamp<int64_t>(boxY + 4 * h, -(1 << 30), 1 << 30)));
    const std::string typed = EditLine(limit);

    PointerHide();
    for (int64_t row = top; savedWidth > 0 && row < bottom; ++row)
        std::memcpy(screen.origin + row * screen.step + left,
                    saved.data() + (row - top) * savedWidth, size_t(savedWidth));
    PresentRect(left, top, savedWidth, bottom - top);
    VarSet(var, typed);
}

void Cmd_INPUTMSGWIN() {
    const std::string var = NeedVariable();
    NeedNumber(); // the position is read but a message box places itself
    NeedNumber();
    const int32_t flags = NeedNumber();
    const std::string message = NeedParameter();
    PointerHide();
    using platform::Answer, platform::Buttons, platform::BoxIcon;
    const bool cancel = flags & 2, yesNo = flags & (4 | 8);
    const Buttons buttons = cancel && yesNo ? Buttons::YesNoCancel
                            : yesNo         ? Buttons::YesNo
                            : cancel        ? Buttons::OkCancel
                                            : Buttons::Ok;
    const BoxIcon icon = yesNo    ? BoxIcon::Question
                         : cancel ? BoxIcon::Warning
                                  : BoxIcon::Information;
    const Answer answer =
        platform::MessageBox(Screen().title.c_str(), message.c_str(), buttons, icon);
    VarSetInt(var, answer == Answer::Ok    ? 1
                   : answer == Answer::Yes ? 4
                   : answer == Answer::No  ? 8
                                           : 2);
}

} // namespace korva::script
