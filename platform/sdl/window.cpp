// The SDL window: one real window whose client area shows the screen surface through a
// streaming texture, and which covers the desktop with a 320x240 or 320x200 logical size
// for the full-screen modes. Scaling is by whole numbers, nearest pixel; a window the user
// made smaller than its picture shows it shrunk.
#include "platform/sdl/window.h"

#include <SDL.h>

#include <algorithm>
#include <cstdlib>
#include <deque>
#include <string_view>
#include <vector>

#include "platform/sdl/events.h"
#include "platform/sdl/message_box.h"
#include "platform/stop_signals.h"

namespace korva::platform {
namespace {

constexpr uint32_t kMaxSide = 16384;
// A program writing the 320x200 video memory tells nobody; it is shown at this pace.
constexpr uint32_t kVideoMemoryRefreshMs = 15;
constexpr uint32_t kLongestWaitMs = 200;
// Presents reach the screen at most this often while a program keeps drawing: a present
// never waits for the last one to be shown, so thousands of small drawings stay fast.
constexpr uint32_t kRenderIntervalMs = 10;
// A picture not shown yet goes to the screen once the program has drawn nothing for this
// long (it is waiting), so what it drew last is what the window shows.
constexpr uint32_t kIdleRenderMs = 1;

class SdlWindowDriver final : public WindowDriver {
  public:
    SdlWindowDriver(SDL_Window* window, SDL_Renderer* renderer, PixelFormat format)
        : window_(window), renderer_(renderer) {
        surface_.Reset(format, 320, 240, 20, false);
        clientWidth_ = 320;
        clientHeight_ = 240;
        MakeTexture();
    }
    ~SdlWindowDriver() override {
        if (modeTexture_) SDL_DestroyTexture(modeTexture_);
        if (texture_) SDL_DestroyTexture(texture_);
        SDL_DestroyRenderer(renderer_);
        SDL_DestroyWindow(window_);
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        // The last part of SDL to go takes SDL's own helpers (its bus connection) with it.
        if (SDL_WasInit(SDL_INIT_EVERYTHING) == 0) SDL_Quit();
    }
    SdlWindowDriver(const SdlWindowDriver&) = delete;
    SdlWindowDriver& operator=(const SdlWindowDriver&) = delete;

    WindowBackend Kind() const override { return WindowBackend::Sdl; }

    ScreenFacts Facts() override {
        ScreenFacts facts;
        facts.format = surface_.format();
        const int display = std::max(SDL_GetWindowDisplayIndex(window_), 0);
        SDL_DisplayMode mode{};
        if (SDL_GetDesktopDisplayMode(display, &mode) == 0) {
            facts.width = uint32_t(mode.w);
            facts.height = uint32_t(mode.h);
        }
        SDL_Rect usable{};
        if (SDL_GetDisplayUsableBounds(display, &usable) == 0)
            facts.workArea = {usable.x, usable.y, usable.x + usable.w, usable.y + usable.h};
        else
            facts.workArea = {0, 0, int32_t(facts.width), int32_t(facts.height)};
        facts.reservedColours = surface_.reservedColours();
        facts.noStatic = surface_.noStatic();
        return facts;
    }

    ScreenSurface& Surface() override { return surface_; }

    // The surface is the client area itself: all of it may be written.
    SurfaceGeometry Geometry() override {
        return {surface_.width(), surface_.height(), 0, 0, surface_.Bounds(), surface_.format()};
    }

    bool Create(const char* title, const WindowStyle& style) override {
        if (exists_) return true;
        exists_ = true;
        shown_ = false;
        SetTitle(title);
        bordered_ = style.caption;
        SDL_SetWindowBordered(window_, bordered_ ? SDL_TRUE : SDL_FALSE);
        return true;
    }

    // The one real window is kept, hidden, for the next time one is asked for.
    void Destroy() override {
        if (!exists_) return;
        EndFullScreen();
        CoverScreen(false);
        SDL_HideWindow(window_);
        exists_ = shown_ = false;
        SDL_FlushEvents(SDL_WINDOWEVENT, SDL_WINDOWEVENT);
    }

    void SetTitle(const char* title) override { SDL_SetWindowTitle(window_, title ? title : ""); }

    WindowFrame Frame() override {
        int top = 0, left = 0, bottom = 0, right = 0;
        if (SDL_GetWindowBordersSize(window_, &top, &left, &bottom, &right) != 0) return {};
        return {left, top, right, bottom};
    }

    void Place(int32_t x, int32_t y, uint32_t width, uint32_t height) override {
        if (!exists_) return;
        width = std::clamp(width, 1u, kMaxSide);
        height = std::clamp(height, 1u, kMaxSide);
        if (width != clientWidth_ || height != clientHeight_) {
            clientWidth_ = width;
            clientHeight_ = height;
            if (!presenter_.on() && !covers_) SDL_SetWindowSize(window_, int(width), int(height));
            surface_.Resize(width, height);
            MakeTexture();
        }
        if (!presenter_.on() && !covers_) SDL_SetWindowPosition(window_, x, y);
        placedX_ = x;
        placedY_ = y;
    }

    void Show() override {
        if (!exists_) return;
        shown_ = true;
        SDL_ShowWindow(window_);
        SDL_RaiseWindow(window_);
        SDL_SetWindowInputFocus(window_);
        Render();
    }

    WindowState State() override {
        WindowState state;
        const uint32_t flags = SDL_GetWindowFlags(window_);
        state.exists = exists_;
        state.visible = exists_ && (flags & SDL_WINDOW_SHOWN) && !presenter_.on();
        state.minimised = flags & SDL_WINDOW_MINIMIZED;
        state.focused = exists_ && (flags & SDL_WINDOW_INPUT_FOCUS);
        state.coversScreen = exists_ && covers_;
        int x = placedX_, y = placedY_;
        if (state.visible) SDL_GetWindowPosition(window_, &x, &y);
        state.client = {x, y, x + int32_t(clientWidth_), y + int32_t(clientHeight_)};
        return state;
    }

    void SetResizable(bool resizable) override {
        SDL_SetWindowResizable(window_, resizable ? SDL_TRUE : SDL_FALSE);
    }

    // Like the full-screen modes, the window first takes the display's own size, which is
    // all there is without a window manager.
    void CoverScreen(bool cover) override {
        if (!exists_ || presenter_.on() || cover == covers_) return;
        if (cover) {
            SDL_GetWindowPosition(window_, &windowedX_, &windowedY_);
            SDL_GetWindowSize(window_, &windowedW_, &windowedH_);
            if (!TakeDisplay()) {
                RestoreCovered();
                return;
            }
            covers_ = true;
        } else {
            SDL_SetWindowFullscreen(window_, 0);
            RestoreCovered();
            covers_ = false;
        }
        Render();
    }

    void Update() override {
        const Rect dirty = surface_.TakeDirty();
        if (dirty.Empty() || presenter_.on() || !texture_) return;
        const SDL_Rect area{dirty.left, dirty.top, dirty.Width(), dirty.Height()};
        if (surface_.format() == PixelFormat::Xrgb8888) {
            // The texture's own format: no conversion on the way.
            SDL_UpdateTexture(texture_, &area, surface_.At(dirty.left, dirty.top),
                              surface_.pitch());
        } else {
            upload_.resize(size_t(dirty.Width()) * dirty.Height());
            surface_.ToXrgb(dirty, upload_.data(), size_t(dirty.Width()));
            SDL_UpdateTexture(texture_, &area, upload_.data(), dirty.Width() * 4);
        }
        lastUpdate_ = SDL_GetTicks();
        if (lastUpdate_ - lastRender_ >= kRenderIntervalMs)
            Render();
        else
            renderPending_ = true;
    }

    bool LockSurface() override { return true; }

    FullScreenPicture& Presenter() override { return presenter_; }

    bool BeginFullScreen(uint32_t width, uint32_t height) override {
        if (!exists_) return false;
        CoverScreen(false);
        if (modeTexture_) SDL_DestroyTexture(modeTexture_);
        modeTexture_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_RGB888,
                                         SDL_TEXTUREACCESS_STREAMING, int(width), int(height));
        if (!modeTexture_) return false;
        if (!TakeDisplay()) {
            SDL_DestroyTexture(modeTexture_);
            modeTexture_ = nullptr;
            RestoreWindowed();
            return false;
        }
        presenter_.Begin(width, height);
        fullFocused_ = true;
        SDL_ShowWindow(window_);
        SDL_RaiseWindow(window_);
        UpdateFullScreen();
        return true;
    }

    void EndFullScreen() override {
        if (!presenter_.on()) return;
        presenter_.End();
        fullFocused_ = false;
        SDL_SetWindowFullscreen(window_, 0);
        SDL_DestroyTexture(modeTexture_);
        modeTexture_ = nullptr;
        RestoreWindowed();
        if (!shown_) SDL_HideWindow(window_);
    }

    bool FullScreenFocused() override { return presenter_.on() && fullFocused_; }

    void UpdateFullScreen() override {
        if (!presenter_.on() || !modeTexture_) return;
        upload_.resize(size_t(presenter_.width()) * presenter_.height());
        presenter_.ToXrgb(upload_.data());
        SDL_UpdateTexture(modeTexture_, nullptr, upload_.data(), int(presenter_.width() * 4));
        lastModeRefresh_ = SDL_GetTicks();
        Render();
    }

    bool Poll(Event& event) override {
        if (presenter_.VideoMemory() && SDL_GetTicks() - lastModeRefresh_ >= kVideoMemoryRefreshMs)
            UpdateFullScreen();
        if (renderPending_) {
            const uint32_t now = SDL_GetTicks();
            if (now - lastRender_ >= kRenderIntervalMs || now - lastUpdate_ >= kIdleRenderMs)
                Render();
        }
        // Asking the display server costs far more than a script command; a program that
        // looks for input after every command asks at most once a millisecond.
        if (const uint32_t now = SDL_GetTicks(); now != lastPump_) {
            SDL_PumpEvents();
            lastPump_ = now;
        }
        SDL_Event e;
        while (pending_.empty() &&
               SDL_PeepEvents(&e, 1, SDL_GETEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) > 0) {
            std::vector<Event> translated;
            TranslateSdlEvent(e, SDL_GetWindowID(window_), translated);
            for (Event& t : translated) {
                if (t.kind == EventKind::MouseUp || t.kind == EventKind::MouseMove) ToClient(t);
                Note(t);
            }
        }
        if (pending_.empty()) return false;
        event = pending_.front();
        pending_.pop_front();
        return true;
    }

    void Wait(uint32_t ms) override {
        if (!pending_.empty()) return;
        // SDL's wait does not wake for a stop signal; it comes back often enough to see one.
        ms = std::min(ms, kLongestWaitMs);
        // The video memory of the 320x200 mode is shown at its own pace.
        if (presenter_.VideoMemory()) ms = std::min(ms, kVideoMemoryRefreshMs);
        if (StopSignal() == 0) SDL_WaitEventTimeout(nullptr, int(ms));
        if (renderPending_) Render();
        if (pending_.empty()) SDL_WaitEventTimeout(nullptr, int(ms));
    }

    void Idle(uint32_t ms) override { Wait(ms); }

    Point Cursor() override {
        int x = 0, y = 0;
        // Over the window the motion events it gets are the freshest; the global state may
        // only change with the server's raw events, which synthetic input does not make.
        if (exists_ && SDL_GetMouseFocus() == window_) {
            int wx = 0, wy = 0;
            SDL_GetMouseState(&x, &y);
            SDL_GetWindowPosition(window_, &wx, &wy);
            return {wx + x, wy + y};
        }
        SDL_GetGlobalMouseState(&x, &y);
        return {x, y};
    }

    void MoveCursor(Point at) override { SDL_WarpMouseGlobal(at.x, at.y); }

    int32_t ShowCursor(bool show) override {
        cursorCount_ += show ? 1 : -1;
        SDL_ShowCursor(cursorCount_ >= 0 ? SDL_ENABLE : SDL_DISABLE);
        return cursorCount_;
    }

    Answer Box(const char* title, const char* text, Buttons buttons, BoxIcon icon) override {
        return ShowSdlMessageBox(exists_ && shown_ ? window_ : nullptr, title, text, buttons, icon);
    }

    // What the renderer shows, read back from it.
    Image Capture() override {
        if (!exists_ || (!shown_ && !presenter_.on())) return {};
        Draw();
        int w = 0, h = 0;
        SDL_GetRendererOutputSize(renderer_, &w, &h);
        Image image{uint32_t(w), uint32_t(h), {}};
        std::vector<uint32_t> pixels(size_t(w) * h);
        if (SDL_RenderReadPixels(renderer_, nullptr, SDL_PIXELFORMAT_RGB888, pixels.data(),
                                 w * 4) != 0)
            return {};
        SDL_RenderPresent(renderer_);
        image.rgb.resize(pixels.size() * 3);
        for (size_t i = 0; i < pixels.size(); ++i) {
            image.rgb[3 * i] = uint8_t(pixels[i] >> 16);
            image.rgb[3 * i + 1] = uint8_t(pixels[i] >> 8);
            image.rgb[3 * i + 2] = uint8_t(pixels[i]);
        }
        return image;
    }

  private:
    // The window first covers the display itself, which is all there is without a window
    // manager; with one, the full-screen request then takes the screen whole.
    bool TakeDisplay() {
        SDL_Rect display{0, 0, 0, 0};
        SDL_GetDisplayBounds(std::max(SDL_GetWindowDisplayIndex(window_), 0), &display);
        SDL_SetWindowBordered(window_, SDL_FALSE);
        SDL_SetWindowPosition(window_, display.x, display.y);
        SDL_SetWindowSize(window_, display.w, display.h);
        return SDL_SetWindowFullscreen(window_, SDL_WINDOW_FULLSCREEN_DESKTOP) == 0;
    }

    void RestoreCovered() {
        SDL_SetWindowBordered(window_, bordered_ ? SDL_TRUE : SDL_FALSE);
        SDL_SetWindowSize(window_, windowedW_, windowedH_);
        SDL_SetWindowPosition(window_, windowedX_, windowedY_);
    }

    // Where a picture of w x h shows in an output of outW x outH: scaled by the largest
    // whole number that fits, or shrunk to fit when even one time does not; centred. Pixels
    // stay square and sharp.
    static SDL_Rect PictureArea(int w, int h, int outW, int outH) {
        if (outW >= w && outH >= h) {
            const int scale = std::min(outW / w, outH / h);
            return {(outW - w * scale) / 2, (outH - h * scale) / 2, w * scale, h * scale};
        }
        const double f = std::min(double(outW) / w, double(outH) / h);
        const int shownW = std::max(1, int(w * f)), shownH = std::max(1, int(h * f));
        return {(outW - shownW) / 2, (outH - shownH) / 2, shownW, shownH};
    }

    // Mouse positions from the window's pixels to the client area's, through the scaling.
    void ToClient(Event& event) {
        if (presenter_.on() || clientWidth_ == 0 || clientHeight_ == 0) return;
        int winW = 0, winH = 0, outW = 0, outH = 0;
        SDL_GetWindowSize(window_, &winW, &winH);
        SDL_GetRendererOutputSize(renderer_, &outW, &outH);
        if (winW <= 0 || winH <= 0 || outW <= 0 || outH <= 0) return;
        const SDL_Rect to = PictureArea(int(clientWidth_), int(clientHeight_), outW, outH);
        if (to.x == 0 && to.y == 0 && to.w == int(clientWidth_) && to.h == int(clientHeight_) &&
            winW == outW && winH == outH)
            return;
        const auto map = [](int at, int window, int output, int start, int shown, int client) {
            const int64_t pixel = int64_t(at) * output / window - start;
            return int32_t(pixel >= 0 ? pixel * client / shown
                                      : (pixel * client - shown + 1) / shown);
        };
        event.x = map(event.x, winW, outW, to.x, to.w, int(clientWidth_));
        event.y = map(event.y, winH, outH, to.y, to.h, int(clientHeight_));
    }

    void RestoreWindowed() {
        SDL_SetWindowBordered(window_, bordered_ ? SDL_TRUE : SDL_FALSE);
        SDL_SetWindowSize(window_, int(clientWidth_), int(clientHeight_));
        SDL_SetWindowPosition(window_, placedX_, placedY_);
    }

    void MakeTexture() {
        if (texture_) SDL_DestroyTexture(texture_);
        texture_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_RGB888, SDL_TEXTUREACCESS_STREAMING,
                                     int(clientWidth_), int(clientHeight_));
        surface_.MarkDirty(surface_.Bounds());
    }

    void Note(const Event& event) {
        if (presenter_.on() && event.kind == EventKind::FocusGained) {
            // The mode was left while another program had the screen; it is set again empty.
            if (!fullFocused_) presenter_.Lose();
            fullFocused_ = true;
            UpdateFullScreen();
        }
        if (presenter_.on() && event.kind == EventKind::FocusLost) fullFocused_ = false;
        if (event.kind == EventKind::Exposed) Render();
        pending_.push_back(event);
    }

    // The picture in its area of the output, black around it.
    void Draw() {
        SDL_Texture* shown = presenter_.on() ? modeTexture_ : texture_;
        const int w = int(presenter_.on() ? presenter_.width() : clientWidth_);
        const int h = int(presenter_.on() ? presenter_.height() : clientHeight_);
        int outW = w, outH = h;
        SDL_GetRendererOutputSize(renderer_, &outW, &outH);
        // Without a window manager the renderer may not hear that the window changed size.
        SDL_RenderSetViewport(renderer_, nullptr);
        SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
        SDL_RenderClear(renderer_);
        if (!shown || w <= 0 || h <= 0 || outW <= 0 || outH <= 0) return;
        const SDL_Rect to = PictureArea(w, h, outW, outH);
        SDL_RenderCopy(renderer_, shown, nullptr, &to);
    }

    void Render() {
        Draw();
        SDL_RenderPresent(renderer_);
        renderPending_ = false;
        lastRender_ = SDL_GetTicks();
    }

    SDL_Window* window_;
    SDL_Renderer* renderer_;
    SDL_Texture* texture_ = nullptr;
    SDL_Texture* modeTexture_ = nullptr;
    ScreenSurface surface_;
    FullScreenPicture presenter_;
    bool exists_ = false, shown_ = false, fullFocused_ = false, bordered_ = true;
    bool covers_ = false;
    int windowedX_ = 0, windowedY_ = 0, windowedW_ = 0, windowedH_ = 0; // before covering
    uint32_t clientWidth_ = 0, clientHeight_ = 0;
    int32_t placedX_ = 0, placedY_ = 0;
    int32_t cursorCount_ = 0;
    uint32_t lastModeRefresh_ = 0;
    bool renderPending_ = false;
    uint32_t lastRender_ = 0, lastUpdate_ = 0, lastPump_ = 0;
    std::vector<uint32_t> upload_;
    std::deque<Event> pending_;
};

} // namespace

std::unique_ptr<WindowDriver> OpenSdlWindowDriver(std::string& error) {
    // Without a display SDL's probes would only print their own complaints on stderr.
    const auto set = [](const char* name) {
        const char* value = std::getenv(name);
        return value && *value;
    };
    if (!set("SDL_VIDEODRIVER") && !set("DISPLAY") && !set("WAYLAND_DISPLAY")) {
        error = "neither DISPLAY nor WAYLAND_DISPLAY is set";
        return nullptr;
    }
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        error = SDL_GetError();
        return nullptr;
    }
    // These drivers open windows that nobody can see.
    const std::string_view driver = SDL_GetCurrentVideoDriver() ? SDL_GetCurrentVideoDriver() : "";
    if (driver == "dummy" || driver == "offscreen" || driver == "evdev") {
        error = "the video driver \"" + std::string(driver) + "\" shows nothing";
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        return nullptr;
    }
    SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "nearest");
    // The close box is a key for the program; a second message for it would be a second key.
    SDL_SetHint(SDL_HINT_QUIT_ON_LAST_WINDOW_CLOSE, "0");
    SDL_Window* window = SDL_CreateWindow("", SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED, 320,
                                          240, SDL_WINDOW_HIDDEN);
    if (!window) {
        error = SDL_GetError();
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        return nullptr;
    }
    SDL_Renderer* renderer = SDL_CreateRenderer(window, -1, 0);
    if (!renderer) renderer = SDL_CreateRenderer(window, -1, SDL_RENDERER_SOFTWARE);
    if (!renderer) {
        error = SDL_GetError();
        SDL_DestroyWindow(window);
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        return nullptr;
    }
    return std::make_unique<SdlWindowDriver>(window, renderer,
                                             ScreenFormatFromEnvironment(PixelFormat::Xrgb8888));
}

} // namespace korva::platform
