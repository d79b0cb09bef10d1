// The headless window driver's insides, shared by the driver and the scripted user.
#pragma once

#include <deque>
#include <functional>

#include "platform/headless/screen.h"

namespace korva::platform {

class HeadlessWindowDriver final : public WindowDriver {
  public:
    explicit HeadlessWindowDriver(const HeadlessScreenOptions& options);

    WindowBackend Kind() const override { return WindowBackend::Headless; }
    ScreenFacts Facts() override;
    ScreenSurface& Surface() override { return surface_; }
    SurfaceGeometry Geometry() override;

    bool Create(const char* title, const WindowStyle& style) override;
    void Destroy() override;
    void SetTitle(const char* title) override { title_ = title ? title : ""; }
    WindowFrame Frame() override { return frame_; }
    void Place(int32_t x, int32_t y, uint32_t width, uint32_t height) override;
    void Show() override;
    WindowState State() override;
    void SetResizable(bool) override {}
    void CoverScreen(bool cover) override { covers_ = exists_ && cover; }
    void Update() override {
        surface_.TakeDirty();
        Presented();
    }
    bool LockSurface() override {
        ++locks_;
        return options_.lockable;
    }

    FullScreenPicture& Presenter() override { return presenter_; }
    bool BeginFullScreen(uint32_t width, uint32_t height) override;
    void EndFullScreen() override;
    bool FullScreenFocused() override { return presenter_.on() && fullFocused_; }
    void UpdateFullScreen() override { Presented(); }

    bool Poll(Event& event) override;
    void Wait(uint32_t ms) override;
    void Idle(uint32_t ms) override;
    Point Cursor() override { return cursor_; }
    int32_t ShowCursor(bool show) override { return cursorCount_ += show ? 1 : -1; }

    Answer Box(const char* title, const char* text, Buttons buttons, BoxIcon icon) override;
    Image Capture() override;

    // The scripted user.
    void Push(const Event& event) {
        events_.push_back(event);
        idleCloses_ = 0;
    }
    void SetFocus(bool focused);
    void SetMinimised(bool minimised);
    void Drag(int32_t x, int32_t y);
    void MoveCursor(Point at) override { cursor_ = at; }
    Rect Client() const { return client_; }
    void QueueAnswer(Answer answer) { answers_.push_back({answer, 0}); }
    // The next box takes its `button`-th button (from 1; its first when it has fewer).
    void QueueButton(uint32_t button) { answers_.push_back({Answer::Ok, button}); }
    const std::vector<headless::ShownBox>& Boxes() const { return boxes_; }
    uint64_t BoxCount() const { return boxCount_; }
    void ForgetBoxes() { boxes_.clear(); }
    int32_t CursorCount() const { return cursorCount_; }
    size_t EventsWaiting() const { return events_.size(); }
    void SetLockable(bool lockable) { options_.lockable = lockable; }
    uint32_t Locks() const { return locks_; }
    const std::string& Title() const { return title_; }
    // The scripted user's hands, later: once the clock reaches `ms`, or right after the
    // `presents`-th picture shown. Timed actions keep the close box away until they have
    // run; by pictures, only `input` does, and only while pictures may still come.
    void AtTime(uint32_t ms, std::function<void()> action);
    void AtPresent(uint32_t presents, std::function<void()> action, bool input = false);
    uint32_t Presents() const { return presents_; }

  private:
    // Moves the window's picture on the desktop to a new client rectangle.
    void MoveClient(const Rect& to);
    bool OnScreen() const { return exists_ && visible_ && !minimised_; }
    void Presented();
    // Runs the actions that are due, by the clock or by the pictures shown.
    void RunDue(bool byPresents);
    // Milliseconds until the next timed action; false when none is waiting.
    bool NextTimed(uint32_t& ms) const;
    // Sleeps as the program waits, counting the time waited since the last picture.
    void SleepWaiting(uint32_t ms);
    // Whether no scripted input can come any more: none by the clock, and none by pictures
    // or none that the program can still show (`idling`: whether pictures may come or not).
    bool InputRunOut(bool idling) const;
    // The close box for a program that waits for input that cannot come.
    void CloseForIdle();

    HeadlessScreenOptions options_;
    ScreenSurface surface_;
    FullScreenPicture presenter_;
    bool exists_ = false, visible_ = false, minimised_ = false, focused_ = false;
    bool fullFocused_ = false;
    bool covers_ = false;
    std::string title_;
    WindowFrame frame_;
    Rect client_;
    std::deque<Event> events_;
    Point cursor_{};
    int32_t cursorCount_ = 0;
    struct Queued {
        Answer answer;
        uint32_t button; // 0: `answer` as it is
    };
    std::deque<Queued> answers_;
    std::vector<headless::ShownBox> boxes_; // the last kBoxesKept
    uint64_t boxCount_ = 0;
    uint32_t locks_ = 0;
    struct Later {
        bool byPresents;
        uint32_t due; // clock milliseconds or a present count
        std::function<void()> action;
        bool input = false; // by presents: the user's input, which the close box waits for
    };
    std::vector<Later> later_;
    uint32_t presents_ = 0;
    // Milliseconds the program has waited (in Wait and Idle) since it last showed a picture.
    uint32_t waitedStill_ = 0;
    // Close boxes given in a row because the program waited with no input left.
    uint32_t idleCloses_ = 0;
};

} // namespace korva::platform
