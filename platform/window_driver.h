// The seam between the window service and what implements it: the SDL window or the
// headless screen. Both keep the screen as a ScreenSurface and the full-screen mode as a
// FullScreenPicture, so drawing, palettes and locking are shared; a driver owns the
// window itself, its events and how the pictures reach the eye.
#pragma once

#include <memory>

#include "platform/dialogs.h"
#include "platform/full_screen_picture.h"
#include "platform/input.h"
#include "platform/screen_surface.h"
#include "platform/window.h"

namespace korva::platform {

class WindowDriver {
  public:
    virtual ~WindowDriver() = default;

    virtual WindowBackend Kind() const = 0;
    virtual ScreenFacts Facts() = 0;
    virtual ScreenSurface& Surface() = 0;
    // Where the client area lies in the surface, and the part of the surface that may be
    // written.
    virtual SurfaceGeometry Geometry() = 0;

    virtual bool Create(const char* title, const WindowStyle& style) = 0;
    virtual void Destroy() = 0;
    virtual void SetTitle(const char* title) = 0;
    virtual WindowFrame Frame() = 0;
    virtual void Place(int32_t x, int32_t y, uint32_t width, uint32_t height) = 0;
    virtual void Show() = 0;
    virtual WindowState State() = 0;
    virtual void SetResizable(bool resizable) = 0;
    virtual void CoverScreen(bool cover) = 0;
    // Shows what changed in the surface (its dirty area).
    virtual void Update() = 0;
    // Lets a program write straight into the surface; false when it cannot.
    virtual bool LockSurface() = 0;

    virtual FullScreenPicture& Presenter() = 0;
    virtual bool BeginFullScreen(uint32_t width, uint32_t height) = 0;
    virtual void EndFullScreen() = 0;
    virtual bool FullScreenFocused() = 0;
    // Shows the presenter's picture after a change.
    virtual void UpdateFullScreen() = 0;

    virtual bool Poll(Event& event) = 0;
    virtual void Wait(uint32_t ms) = 0;
    // As Wait, for a program that has work of its own due after `ms`.
    virtual void Idle(uint32_t ms) = 0;
    virtual Point Cursor() = 0;
    virtual void MoveCursor(Point at) = 0;
    virtual int32_t ShowCursor(bool show) = 0;

    virtual Answer Box(const char* title, const char* text, Buttons buttons, BoxIcon icon) = 0;
    virtual Image Capture() = 0;
};

// The screen depth asked for by KORVANE_SCREEN_DEPTH (8, 15, 16, 24 or 32), else `fallback`.
PixelFormat ScreenFormatFromEnvironment(PixelFormat fallback);

// The running driver, started on first use.
WindowDriver& Driver();
// Replaces the running driver (tests and programs that choose headless themselves).
void ReplaceDriver(std::unique_ptr<WindowDriver> driver);

} // namespace korva::platform
