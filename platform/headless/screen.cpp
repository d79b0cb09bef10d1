// The headless window: a desktop in memory with one window on it.
#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstring>

#include "platform/clock.h"
#include "platform/headless/headless_driver.h"
#include "platform/input_script.h"

namespace korva::platform {
namespace {

// Close boxes given in a row to a program that waits for input that cannot come, before it
// is stopped.
constexpr uint32_t kIdleClosesBeforeStop = 1000;

// A program that has waited this long without showing a picture shows no more by itself:
// input that waits for a picture can no longer come. Shorter waits may be a time limit
// (a slide shown for some seconds), after which the program shows the next picture.
constexpr uint32_t kStillMs = 60000;

// Sizes beyond this are taken for garbage, on the desktop and for the window.
constexpr uint32_t kMaxSide = 16384;

WindowFrame FrameOf(const WindowStyle& style) {
    const int32_t border = style.dialogFrame ? 4 : (style.thinBorder || style.caption ? 1 : 0);
    return {border, border + (style.caption ? 19 : 0), border, border};
}

Answer FirstButton(Buttons buttons) {
    switch (buttons) {
    case Buttons::Ok:
    case Buttons::OkCancel:
        return Answer::Ok;
    case Buttons::YesNo:
    case Buttons::YesNoCancel:
        return Answer::Yes;
    case Buttons::RetryCancel:
        return Answer::Retry;
    case Buttons::AbortRetryIgnore:
        return Answer::Abort;
    }
    return Answer::Ok;
}

} // namespace

HeadlessWindowDriver::HeadlessWindowDriver(const HeadlessScreenOptions& options)
    : options_(options) {
    options_.width = std::clamp(options_.width, 64u, kMaxSide);
    options_.height = std::clamp(options_.height, 64u, kMaxSide);
    options_.taskBarHeight = std::min(options_.taskBarHeight, options_.height / 2);
    surface_.Reset(options_.format, options_.width, options_.height, options_.reservedColours,
                   options_.noStatic);
    surface_.TakeDirty();
    // Nobody watches this screen: its pixels are worked out when they are read.
    surface_.KeepIndexes(true);
}

std::unique_ptr<WindowDriver> OpenHeadlessWindowDriver(const HeadlessScreenOptions& options) {
    return std::make_unique<HeadlessWindowDriver>(options);
}

ScreenFacts HeadlessWindowDriver::Facts() {
    ScreenFacts facts;
    facts.format = surface_.format();
    facts.width = surface_.width();
    facts.height = surface_.height();
    facts.workArea = {0, 0, int32_t(facts.width), int32_t(facts.height - options_.taskBarHeight)};
    facts.reservedColours = surface_.reservedColours();
    facts.noStatic = surface_.noStatic();
    return facts;
}

SurfaceGeometry HeadlessWindowDriver::Geometry() {
    const ScreenFacts facts = Facts();
    return {facts.width, facts.height, client_.left, client_.top, facts.workArea, facts.format};
}

bool HeadlessWindowDriver::Create(const char* title, const WindowStyle& style) {
    if (exists_) return true;
    exists_ = true;
    visible_ = minimised_ = focused_ = false;
    title_ = title ? title : "";
    frame_ = FrameOf(style);
    client_ = {frame_.left, frame_.top, frame_.left + 320 - frame_.left - frame_.right,
               frame_.top + 240 - frame_.top - frame_.bottom};
    return true;
}

void HeadlessWindowDriver::Destroy() {
    if (!exists_) return;
    if (OnScreen()) surface_.Fill(client_, surface_.Background());
    EndFullScreen();
    exists_ = visible_ = minimised_ = focused_ = covers_ = false;
    // What was waiting for the window goes with it; the user's hands stay scripted.
    std::erase_if(events_, [](const Event& e) {
        return e.kind == EventKind::Exposed || e.kind == EventKind::FocusGained ||
               e.kind == EventKind::FocusLost || e.kind == EventKind::Moved;
    });
}

void HeadlessWindowDriver::MoveClient(const Rect& to) {
    if (!OnScreen() || presenter_.on()) {
        client_ = to;
        return;
    }
    // Keep what the window showed, clear where it was, put it back at the new place.
    const Rect from = Intersect(client_, surface_.Bounds());
    const uint32_t bytes = BytesPerPixel(surface_.format());
    std::vector<uint8_t> saved;
    if (!from.Empty()) {
        saved.resize(size_t(from.Width()) * from.Height() * bytes);
        for (int32_t y = 0; y < from.Height(); ++y)
            std::memcpy(&saved[size_t(y) * from.Width() * bytes],
                        surface_.At(from.left, from.top + y), size_t(from.Width()) * bytes);
        surface_.Fill(from, surface_.Background());
    }
    const int32_t dx = to.left - client_.left, dy = to.top - client_.top;
    client_ = to;
    surface_.Fill(client_, 0);
    const Rect kept = Intersect(
        Intersect({from.left + dx, from.top + dy, from.right + dx, from.bottom + dy}, client_),
        surface_.Bounds());
    for (int32_t y = kept.top; y < kept.bottom; ++y)
        std::memcpy(
            surface_.At(kept.left, y),
            &saved[(size_t(y - dy - from.top) * from.Width() + (kept.left - dx - from.left)) *
                   bytes],
            size_t(kept.Width()) * bytes);
    surface_.MarkDirty(client_);
    Push({.kind = EventKind::Exposed});
}

void HeadlessWindowDriver::Place(int32_t x, int32_t y, uint32_t width, uint32_t height) {
    if (!exists_) return;
    width = std::min(width, kMaxSide);
    height = std::min(height, kMaxSide);
    MoveClient({x, y, x + int32_t(width), y + int32_t(height)});
}

void HeadlessWindowDriver::Show() {
    if (!exists_) return;
    const bool wasOnScreen = OnScreen();
    visible_ = true;
    minimised_ = false;
    if (!wasOnScreen) {
        surface_.Fill(client_, 0);
        Push({.kind = EventKind::Exposed});
    }
    if (!focused_) {
        focused_ = true;
        Push({.kind = EventKind::FocusGained});
    }
}

WindowState HeadlessWindowDriver::State() {
    WindowState state;
    state.exists = exists_;
    state.visible = exists_ && visible_;
    state.minimised = minimised_;
    state.focused = exists_ && focused_;
    state.coversScreen = exists_ && covers_;
    state.client = client_;
    return state;
}

bool HeadlessWindowDriver::BeginFullScreen(uint32_t width, uint32_t height) {
    if (!exists_) return false;
    presenter_.Begin(width, height);
    fullFocused_ = true;
    return true;
}

void HeadlessWindowDriver::EndFullScreen() {
    presenter_.End();
    fullFocused_ = false;
}

bool HeadlessWindowDriver::Poll(Event& event) {
    RunDue(false);
    if (events_.empty()) return false;
    event = events_.front();
    events_.pop_front();
    // Taking the screen back sets the mode again, which loses what it showed; the program
    // hears of it only now, after it heard of the loss and saved what it needed.
    if (event.kind == EventKind::FocusGained && presenter_.on()) presenter_.Lose();
    return true;
}

void HeadlessWindowDriver::Wait(uint32_t ms) {
    RunDue(false);
    if (!events_.empty()) return;
    uint32_t next = 0;
    const bool timed = NextTimed(next);
    SleepWaiting(timed ? std::min(ms, next) : ms);
    RunDue(false);
    if (events_.empty() && options_.closeWhenIdle && InputRunOut(false)) CloseForIdle();
}

void HeadlessWindowDriver::Idle(uint32_t ms) {
    if (ClockIsVirtual()) {
        SleepWaiting(1);
    } else {
        RunDue(false);
        if (!events_.empty()) return;
        uint32_t next = 0;
        SleepWaiting(NextTimed(next) ? std::min(ms, next) : ms);
    }
    // A program that idles, showing nothing, with no input to come (a paused player) waits
    // for the user all the same. Once per still spell: the program has work of its own.
    if (events_.empty() && options_.closeWhenIdle && waitedStill_ >= kStillMs &&
        InputRunOut(true)) {
        waitedStill_ = 0;
        CloseForIdle();
    }
}

void HeadlessWindowDriver::SleepWaiting(uint32_t ms) {
    const uint32_t before = Milliseconds();
    Sleep(ms);
    const uint32_t waited = Milliseconds() - before;
    waitedStill_ = waited > UINT32_MAX - waitedStill_ ? UINT32_MAX : waitedStill_ + waited;
}

bool HeadlessWindowDriver::InputRunOut(bool idling) const {
    uint32_t next = 0;
    if (NextTimed(next)) return false;
    // Input that waits for a picture can come only while the program may show one.
    if (idling || waitedStill_ >= kStillMs) return true;
    return std::none_of(later_.begin(), later_.end(),
                        [](const Later& l) { return l.byPresents && l.input; });
}

void HeadlessWindowDriver::CloseForIdle() {
    events_.push_back({.kind = EventKind::Close});
    // A program that takes the close box and goes on waiting (a script whose menu loops)
    // would wait for ever: stop it as a stop signal would.
    if (++idleCloses_ == kIdleClosesBeforeStop) {
        std::fprintf(stderr, "korvane: the input has run out and the program goes on "
                             "waiting for more; it is stopped\n");
        std::raise(SIGTERM);
    }
}

void HeadlessWindowDriver::AtTime(uint32_t ms, std::function<void()> action) {
    later_.push_back({false, ms, std::move(action)});
}

void HeadlessWindowDriver::AtPresent(uint32_t presents, std::function<void()> action, bool input) {
    later_.push_back({true, presents, std::move(action), input});
}

void HeadlessWindowDriver::Presented() {
    ++presents_;
    waitedStill_ = 0;
    RunDue(true);
}

bool HeadlessWindowDriver::NextTimed(uint32_t& ms) const {
    const uint32_t now = Milliseconds();
    bool found = false;
    for (const Later& l : later_) {
        if (l.byPresents) continue;
        // The clock wraps: compare by the signed distance from now.
        const uint32_t wait = int32_t(l.due - now) > 0 ? l.due - now : 0;
        if (!found || wait < ms) ms = wait;
        found = true;
    }
    return found;
}

void HeadlessWindowDriver::RunDue(bool byPresents) {
    const uint32_t now = byPresents ? presents_ : Milliseconds();
    auto notDue = [&](const Later& l) {
        return l.byPresents != byPresents || int32_t(now - l.due) < 0;
    };
    // Taken out first: an action may schedule more.
    auto firstDue = std::stable_partition(later_.begin(), later_.end(), notDue);
    if (firstDue == later_.end()) return;
    std::vector<Later> due(std::make_move_iterator(firstDue),
                           std::make_move_iterator(later_.end()));
    later_.erase(firstDue, later_.end());
    std::stable_sort(due.begin(), due.end(), [&](const Later& a, const Later& b) {
        return int32_t(a.due - now) < int32_t(b.due - now);
    });
    for (Later& l : due) l.action();
}

Answer HeadlessWindowDriver::Box(const char* title, const char* text, Buttons buttons,
                                 BoxIcon icon) {
    // A box waits for the user: input that is due, an answer among it, comes first.
    RunDue(false);
    // Only the last few are kept: a long run or a fuzzer shows boxes without end.
    if (boxes_.size() >= headless::kBoxesKept) boxes_.erase(boxes_.begin());
    boxes_.push_back({title ? title : "", text ? text : "", buttons, icon});
    ++boxCount_;
    if (answers_.empty()) return FirstButton(buttons);
    const Queued queued = answers_.front();
    answers_.pop_front();
    if (queued.button == 0) return queued.answer;
    const std::vector<Answer> order = ButtonOrder(buttons);
    return queued.button <= order.size() ? order[queued.button - 1] : order.front();
}

Image HeadlessWindowDriver::Capture() {
    if (presenter_.on()) return presenter_.Capture();
    if (!OnScreen()) return {};
    return surface_.Capture(client_);
}

void HeadlessWindowDriver::SetFocus(bool focused) {
    if (presenter_.on()) {
        if (focused == fullFocused_) return;
        fullFocused_ = focused;
    } else {
        if (!exists_ || focused == focused_ || (focused && minimised_)) return;
        focused_ = focused;
    }
    Push({.kind = focused ? EventKind::FocusGained : EventKind::FocusLost});
}

void HeadlessWindowDriver::SetMinimised(bool minimised) {
    if (!exists_ || !visible_ || minimised == minimised_) return;
    if (minimised) {
        surface_.Fill(client_, surface_.Background());
        minimised_ = true;
        Push({.kind = EventKind::Minimised});
        if (focused_) SetFocus(false);
    } else {
        minimised_ = false;
        surface_.Fill(client_, 0);
        Push({.kind = EventKind::Restored});
        Push({.kind = EventKind::Exposed});
        SetFocus(true);
    }
}

void HeadlessWindowDriver::Drag(int32_t x, int32_t y) {
    if (!exists_) return;
    MoveClient({x, y, x + client_.Width(), y + client_.Height()});
    Push({.kind = EventKind::Moved, .x = x, .y = y});
}

} // namespace korva::platform
