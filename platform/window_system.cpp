// The window service: the choice of driver, made once, and the calls that every driver
// shares because both keep the screen as a ScreenSurface.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/headless/screen.h"
#include "platform/input_recorder.h"
#include "platform/sdl/window.h"
#include "platform/window_driver.h"

namespace korva::platform {
namespace {

// One driver per process, held in a function-local static. WindowSystemStart fills it,
// ReplaceDriver swaps it, and Driver fills it lazily.
std::unique_ptr<WindowDriver>& Slot() {
    static std::unique_ptr<WindowDriver> driver;
    return driver;
}

// State shared by WindowDestroy, LastPicture and PicturesShown. `shown` is raised by WindowUpdate,
// SurfaceUnlock, FullScreenSetPalette and FullScreenDraw.
struct KeptPicture {
    bool keep = false;
    Image picture;
    uint32_t shown = 0; // pictures the program has shown
};
KeptPicture& LastKept() {
    static KeptPicture kept;
    return kept;
}

bool HeadlessForcedByEnvironment() {
    const char* value = std::getenv("KORVANE_HEADLESS");
    // Any non-empty value other than "0" forces headless. A value of "0" or an empty one leaves
    // the choice to whether SDL opens.
    return value && *value && std::strcmp(value, "0") != 0;
}

bool Drawable(const WindowState& state) {
    return state.exists && state.visible && !state.minimised;
}

} // namespace

PixelFormat ScreenFormatFromEnvironment(PixelFormat fallback) {
    // The value is compared exactly, so an unset, padded or unlisted value gives the fallback.
    const char* value = std::getenv("KORVANE_SCREEN_DEPTH");
    if (!value) return fallback;
    const std::string depth = value;
    if (depth == "8") return PixelFormat::Indexed8;
    if (depth == "15") return PixelFormat::Rgb555;
    if (depth == "16") return PixelFormat::Rgb565;
    if (depth == "24") return PixelFormat::Rgb888;
    if (depth == "32") return PixelFormat::Xrgb8888;
    return fallback;
}

WindowBackend WindowSystemStart() {
    auto& driver = Slot();
    // A second call keeps the running driver and only reports its kind.
    if (driver) return driver->Kind();
    if (!HeadlessForcedByEnvironment()) {
        std::string error;
        driver = OpenSdlWindowDriver(error);
        if (driver) return driver->Kind();
        std::fprintf(stderr, "korvane: no window can be opened (%s); the screen is headless\n",
                     error.c_str());
    }
    // The depth variable is consulted here only, on the headless path, starting from the headless
    // default.
    HeadlessScreenOptions options;
    options.format = ScreenFormatFromEnvironment(options.format);
    driver = OpenHeadlessWindowDriver(options);
    return driver->Kind();
}

WindowBackend WindowSystemRunning() {
    return Slot() ? Slot()->Kind() : WindowBackend::None;
}

WindowDriver& Driver() {
    if (!Slot()) WindowSystemStart();
    return *Slot();
}

void ReplaceDriver(std::unique_ptr<WindowDriver> driver) {
    // Assigning destroys the old driver. Passing null empties the slot, so the next Driver() call
    // chooses again.
    Slot() = std::move(driver);
}

ScreenFacts Screen() {
    return Driver().Facts();
}

std::array<Rgb, 256> SystemPalette() {
    ScreenSurface& surface = Driver().Surface();
    // A screen that is not 8-bit gets a value-initialised array, meaning all black.
    if (surface.format() != PixelFormat::Indexed8) return {};
    return surface.palette();
}

void FlushSystemPalette() {
    Driver().Surface().Flush();
}

uint32_t RealizePalette(const LogicalPalette& palette, bool foreground, ColourMap& map) {
    return Driver().Surface().Realize(palette, foreground, map);
}

bool WindowCreate(const char* title, const WindowStyle& style) {
    return Driver().Create(title, style);
}

void WindowDestroy() {
    // The picture is captured before Destroy because nothing is left to capture afterwards. An
    // empty capture keeps whatever was kept before.
    if (LastKept().keep) {
        Image shown = Driver().Capture();
        if (!shown.rgb.empty()) LastKept().picture = std::move(shown);
    }
    Driver().Destroy();
}

void WindowSetTitle(const char* title) {
    Driver().SetTitle(title);
}

WindowFrame WindowGetFrame() {
    return Driver().Frame();
}

void WindowPlace(int32_t x, int32_t y, uint32_t width, uint32_t height) {
    Driver().Place(x, y, width, height);
}

void WindowShow() {
    Driver().Show();
}

WindowState WindowGetState() {
    return Driver().State();
}

void WindowSetResizable(bool resizable) {
    Driver().SetResizable(resizable);
}

void WindowCoverScreen(bool cover) {
    Driver().CoverScreen(cover);
}

void FillBlack(const Rect& part) {
    WindowDriver& driver = Driver();
    const WindowState state = driver.State();
    if (!Drawable(state)) return;
    const SurfaceGeometry g = driver.Geometry();
    // Size comes from the window state and origin from the surface geometry. With clientX 100,
    // part {-10,0,20,5} becomes {90,…,120,…}, which is then clipped to start at 100.
    const Rect client{g.clientX, g.clientY, g.clientX + state.client.Width(),
                      g.clientY + state.client.Height()};
    const Rect area = Intersect({g.clientX + part.left, g.clientY + part.top,
                                 g.clientX + part.right, g.clientY + part.bottom},
                                client);
    // Pixel value 0 is black in every format, and the first reserved colour of 8-bit ones.
    driver.Surface().Fill(area, 0);
}

void WindowUpdate() {
    // Every call counts as a picture shown, whether or not anything changed.
    ++LastKept().shown;
    Driver().Update();
}

SurfaceGeometry Surface() {
    return Driver().Geometry();
}

bool SurfaceLockAll(SurfaceLock& lock) {
    WindowDriver& driver = Driver();
    // The driver may refuse the lock. Even when it agrees, a null pointer from the surface still
    // makes the call fail.
    if (!driver.LockSurface()) return false;
    lock.pixels = driver.Surface().Lock();
    lock.pitch = driver.Surface().pitch();
    lock.geometry = driver.Geometry();
    return lock.pixels != nullptr;
}

void SurfaceUnlock(const Rect& touched) {
    WindowDriver& driver = Driver();
    driver.Surface().Unlock();
    // Marking the touched area dirty is what lets Update show the direct writes.
    driver.Surface().MarkDirty(touched);
    ++LastKept().shown;
    driver.Update();
}

bool FullScreenBegin(uint32_t width, uint32_t height) {
    // Only the two 320-wide modes are accepted, and a window must already exist before the driver
    // is asked.
    if ((width != 320 || (height != 240 && height != 200)) || !Driver().State().exists)
        return false;
    return Driver().BeginFullScreen(width, height);
}

void FullScreenSetPalette(const std::array<Rgb, 256>& colours) {
    WindowDriver& driver = Driver();
    // With the presenter off the call does nothing and no picture is counted.
    if (!driver.Presenter().on()) return;
    driver.Presenter().SetPalette(colours);
    ++LastKept().shown;
    driver.UpdateFullScreen();
}

void FullScreenDraw(const Picture& picture) {
    WindowDriver& driver = Driver();
    if (!driver.Presenter().on()) return;
    driver.Presenter().Draw(picture);
    ++LastKept().shown;
    driver.UpdateFullScreen();
}

uint8_t* FullScreenVideoMemory() {
    return Driver().Presenter().VideoMemory();
}

bool FullScreenFocused() {
    return Driver().FullScreenFocused();
}

void FullScreenEnd() {
    Driver().EndFullScreen();
}

Image CaptureWindow() {
    return Driver().Capture();
}

uint32_t PicturesShown() {
    return LastKept().shown;
}

void KeepLastPicture() {
    LastKept().keep = true;
}

Image LastPicture() {
    // Slot() is checked first so that asking for the last picture never starts a driver. A live
    // window whose capture is empty falls back to the kept picture.
    if (Slot() && Driver().State().exists) {
        Image shown = Driver().Capture();
        if (!shown.rgb.empty()) return shown;
    }
    return LastKept().picture;
}

bool PollEvent(Event& event) {
    if (!Driver().Poll(event)) return false;
    // Only events actually delivered reach the recorder, in the order the program receives them.
    RecordEvent(event);
    return true;
}

void WaitEvents(uint32_t ms) {
    Driver().Wait(ms);
}

void Idle(uint32_t ms) {
    Driver().Idle(ms);
}

Point CursorPosition() {
    return Driver().Cursor();
}

void MoveCursor(Point at) {
    Driver().MoveCursor(at);
}

Point CursorSize() {
    // A fixed size, whichever driver runs.
    return {32, 32};
}

int32_t ShowCursor(bool show) {
    return Driver().ShowCursor(show);
}

} // namespace korva::platform
