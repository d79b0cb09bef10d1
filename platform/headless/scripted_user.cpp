// The user of a headless window, as tests and batch runs script them.
#include <algorithm>

#include "platform/clock.h"
#include "platform/headless/headless_driver.h"

namespace korva::platform::headless {
namespace {

// The running headless driver, or null when the window system is something else.
HeadlessWindowDriver* Headless() {
    if (WindowSystemRunning() != WindowBackend::Headless) return nullptr;
    // dynamic_cast gives null when the running driver is not a HeadlessWindowDriver, so a
    // mismatched driver reads as not headless too.
    return dynamic_cast<HeadlessWindowDriver*>(&Driver());
}

} // namespace

// The driver's constructor clamps the options: width and height to 64 through 16384, and the task
// bar to half the height.
void Use(const HeadlessScreenOptions& options) {
    ReplaceDriver(OpenHeadlessWindowDriver(options));
}

bool Running() {
    return Headless() != nullptr;
}

// The Char follows its KeyDown, so the program sees the key before the character it types; typed 0
// pushes no Char, and no key-up is pushed.
void KeyDown(Key key, uint8_t modifiers, uint8_t typed) {
    if (auto* h = Headless()) {
        h->Push({.kind = EventKind::KeyDown, .key = key, .modifiers = modifiers});
        if (typed) h->Push({.kind = EventKind::Char, .modifiers = modifiers, .character = typed});
    }
}

// Each byte becomes its own Char; the cast to uint8_t keeps bytes above 127 from going negative.
void Type(const std::string& text, uint8_t modifiers) {
    if (auto* h = Headless())
        for (char c : text)
            h->Push({.kind = EventKind::Char, .modifiers = modifiers, .character = uint8_t(c)});
}

void CloseBox() {
    if (auto* h = Headless()) h->Push({.kind = EventKind::Close});
}

void Click(MouseButton button, int32_t x, int32_t y) {
    if (auto* h = Headless()) {
        // The cursor takes screen coordinates, so the client origin is added: with the client at
        // (4, 23), a click at (10, 10) puts it at (14, 33). Only a MouseUp is pushed, no
        // MouseDown.
        h->MoveCursor({h->Client().left + x, h->Client().top + y});
        h->Push({.kind = EventKind::MouseUp, .button = button, .x = x, .y = y});
    }
}

void MoveMouse(int32_t x, int32_t y) {
    if (auto* h = Headless()) {
        h->MoveCursor({h->Client().left + x, h->Client().top + y});
        h->Push({.kind = EventKind::MouseMove, .x = x, .y = y});
    }
}

void Focus(bool focused) {
    if (auto* h = Headless()) h->SetFocus(focused);
}

void Minimise(bool minimised) {
    if (auto* h = Headless()) h->SetMinimised(minimised);
}

void Drag(int32_t x, int32_t y) {
    if (auto* h = Headless()) h->Drag(x, y);
}

void OtherProgramPalette(uint32_t first, const std::vector<Rgb>& colours) {
    if (auto* h = Headless()) {
        // The palette changes before the event is queued, so a program that reads it on
        // PaletteChanged sees the new colours.
        h->Surface().SetPaletteEntries(first, uint32_t(colours.size()), colours.data());
        h->Push({.kind = EventKind::PaletteChanged});
    }
}

void After(uint32_t ms, std::function<void()> action) {
    // The sum may wrap past UINT32_MAX; the driver compares due times by signed distance, so a
    // wrapped time still comes due.
    if (auto* h = Headless()) h->AtTime(Milliseconds() + ms, std::move(action));
}

void AfterPresents(uint32_t n, std::function<void()> action) {
    // An n of 0 counts as 1, so the action waits for the next picture.
    if (auto* h = Headless()) h->AtPresent(h->Presents() + std::max(n, 1u), std::move(action));
}

uint32_t Presents() {
    auto* h = Headless();
    return h ? h->Presents() : 0;
}

void AnswerNextBox(Answer answer) {
    if (auto* h = Headless()) h->QueueAnswer(answer);
}

const std::vector<ShownBox>& BoxesShown() {
    // A lasting empty vector lets a reference be returned when no headless driver runs; the
    // driver's list is valid only while that driver lives.
    static const std::vector<ShownBox> none;
    auto* h = Headless();
    return h ? h->Boxes() : none;
}

uint64_t BoxesShownCount() {
    auto* h = Headless();
    return h ? h->BoxCount() : 0;
}

void ForgetBoxes() {
    if (auto* h = Headless()) h->ForgetBoxes();
}

int32_t CursorCount() {
    auto* h = Headless();
    return h ? h->CursorCount() : 0;
}

size_t EventsWaiting() {
    auto* h = Headless();
    return h ? h->EventsWaiting() : 0;
}

Image CaptureDesktop() {
    auto* h = Headless();
    // The whole desktop surface, not just the client area.
    return h ? h->Surface().Capture(h->Surface().Bounds()) : Image{};
}

void SetSurfaceLockable(bool lockable) {
    if (auto* h = Headless()) h->SetLockable(lockable);
}

uint32_t SurfaceLocks() {
    auto* h = Headless();
    return h ? h->Locks() : 0;
}

} // namespace korva::platform::headless
