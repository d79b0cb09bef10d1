// The window and the screen it sits on. One window per process; what its client area shows
// is kept in a screen surface of the screen's own depth (8-bit with a system palette,
// 15/16-bit or true colour), drawn either through a realized palette or straight into the
// locked surface. A full-screen presenter shows 8-bit pictures in a 320x240 or 320x200
// mode. Two implementations sit behind these calls: SDL2 and headless.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace korva::platform {

enum class WindowBackend { None, Sdl, Headless };

// Starts the window system once per process and returns the one running: SDL2 when it can
// open a window, else headless with one line on stderr. KORVANE_HEADLESS=1 forces
// headless. Every other call of this header starts it when needed.
WindowBackend WindowSystemStart();
WindowBackend WindowSystemRunning();

struct Rgb {
    uint8_t r = 0, g = 0, b = 0;
    friend bool operator==(const Rgb&, const Rgb&) = default;
};

enum class PixelFormat : uint8_t { Indexed8, Rgb555, Rgb565, Rgb888, Xrgb8888 };
uint32_t BytesPerPixel(PixelFormat format);
// As the screen reports it: a 5-5-5 screen counts as 16 bits.
uint32_t BitsPerPixel(PixelFormat format);
// The colour a true-colour screen of this format shows for `colour` (fewer bits per
// component lose the low ones).
Rgb AsShown(PixelFormat format, Rgb colour);

// Edges in pixels; right and bottom are outside.
struct Rect {
    int32_t left = 0, top = 0, right = 0, bottom = 0;
    bool Empty() const { return right <= left || bottom <= top; }
    int32_t Width() const { return right - left; }
    int32_t Height() const { return bottom - top; }
    friend bool operator==(const Rect&, const Rect&) = default;
};
Rect Intersect(const Rect& a, const Rect& b);
Rect Union(const Rect& a, const Rect& b); // an empty rectangle adds nothing

struct ScreenFacts {
    PixelFormat format = PixelFormat::Xrgb8888;
    uint32_t width = 0, height = 0; // the desktop
    Rect workArea;                  // the desktop without task bars
    // 8-bit screens: colours the system keeps for itself, half at each end of the palette.
    uint32_t reservedColours = 0;
    bool noStatic = false; // 8-bit: only black (0) and white (255) are reserved
};
ScreenFacts Screen();

// The system palette of an 8-bit screen (all black on other screens).
std::array<Rgb, 256> SystemPalette();
// Turns every entry that is not reserved black and unused, so that the next palette
// realized in the foreground lands on the indices it asks for.
void FlushSystemPalette();

// A palette as a window asks for it: free entries may take system entries, reserved ones
// are matched to the closest colour the screen already has.
struct LogicalPalette {
    std::array<Rgb, 256> colours{};
    std::array<bool, 256> reserved{};
    uint32_t count = 256;
};
// The screen pixel value for each index of a picture drawn through a realized palette.
struct ColourMap {
    std::array<uint32_t, 256> pixel{};
    bool identity = false; // 8-bit screen, every index shows as itself
};
// In the foreground the palette's free entries take the system entries of the same index
// (after a flush that makes an identity palette); in the background it only matches.
// Returns the number of system entries that changed.
uint32_t RealizePalette(const LogicalPalette& palette, bool foreground, ColourMap& map);

struct WindowStyle {
    bool caption = true;     // title bar with the close box
    bool dialogFrame = true; // thick frame around it all
    bool thinBorder = false; // a one-pixel border (with no caption)
};
// Border widths around the client area.
struct WindowFrame {
    int32_t left = 0, top = 0, right = 0, bottom = 0;
};
struct WindowState {
    bool exists = false, visible = false, minimised = false, focused = false;
    bool coversScreen = false; // made to cover the screen by WindowCoverScreen
    Rect client;               // on the screen
};

// Creates the hidden window (false when it cannot); a second call keeps the first window.
bool WindowCreate(const char* title, const WindowStyle& style);
void WindowDestroy();
void WindowSetTitle(const char* title);
WindowFrame WindowGetFrame();
// Puts the client area's top-left corner at x, y on the screen and gives it this size.
void WindowPlace(int32_t x, int32_t y, uint32_t width, uint32_t height);
// Shows the window, in front, with the keyboard focus.
void WindowShow();
WindowState WindowGetState();
// The user's own view of the window: one the user may resize, and one that covers the
// whole screen. Either way the client area keeps the size it was placed with and is shown
// scaled to fit, keeping its shape: by the largest whole number that fits, else shrunk to
// fit, centred with black around; mouse positions are given in client coordinates as
// before. Not the full-screen modes, which stay as they are. Headless notes the state only.
void WindowSetResizable(bool resizable);
void WindowCoverScreen(bool cover);

// An 8-bit picture: Width x Height palette indexes, rows `pitch` bytes apart, row 0 at
// `pixels` or, when bottomUp, at the last of the Height memory rows.
struct Picture {
    const uint8_t* pixels = nullptr;
    uint32_t pitch = 0, width = 0, height = 0;
    bool bottomUp = false;
};
// Draws part of a picture into the client area through a colour map. The whole picture
// would be shown shownWidth x shownHeight with its top-left at originX, originY (client
// coordinates); `part` (client coordinates) is the area redrawn, sampled nearest-neighbour
// so that parts and the whole agree pixel for pixel. Nothing outside the client area and
// the screen is touched; a hidden or minimised window draws nothing.
void DrawPicture(const Picture& picture, int32_t originX, int32_t originY, uint32_t shownWidth,
                 uint32_t shownHeight, const Rect& part, const ColourMap& map);
// Fills part of the client area (client coordinates) with black.
void FillBlack(const Rect& part);
// Shows what was drawn since the last call (a real window repaints; headless has nothing
// to do).
void WindowUpdate();

// The screen surface as memory, for writing pixels straight into it. The window's client
// area lies at clientX, clientY; `workArea` is the part of the surface that may be written.
struct SurfaceGeometry {
    uint32_t width = 0, height = 0;
    int32_t clientX = 0, clientY = 0;
    Rect workArea;
    PixelFormat format = PixelFormat::Xrgb8888;
};
SurfaceGeometry Surface();
struct SurfaceLock {
    uint8_t* pixels = nullptr;
    int32_t pitch = 0;
    SurfaceGeometry geometry;
};
// False when the surface cannot be locked; otherwise it stays locked until SurfaceUnlock,
// which shows what changed within `touched` (surface coordinates).
bool SurfaceLockAll(SurfaceLock& lock);
void SurfaceUnlock(const Rect& touched);

// The full-screen presenter: the window covers the screen showing a width x height mode
// (320x240 or 320x200) of 8-bit pixels, scaled by whole numbers without blur. Needs the
// window.
bool FullScreenBegin(uint32_t width, uint32_t height);
void FullScreenSetPalette(const std::array<Rgb, 256>& colours);
// Shows the picture centred in the mode.
void FullScreenDraw(const Picture& picture);
// The 64000 bytes (320 rows top-down of 320 bytes) a 320x200 mode shows; null outside one.
// Their contents are lost whenever the presenter loses the screen.
uint8_t* FullScreenVideoMemory();
bool FullScreenFocused();
void FullScreenEnd();

// What the window shows now, as red, green, blue bytes: the client area, or the mode
// picture while full screen.
struct Image {
    uint32_t width = 0, height = 0;
    std::vector<uint8_t> rgb;
};
Image CaptureWindow();
// Pictures the program has shown in the window or the full-screen mode so far (headless,
// the count that an input file's "frame" waits for).
uint32_t PicturesShown();
// From now on the window's last picture is kept when it is destroyed, so that
// LastPicture can give it after the program closed its window.
void KeepLastPicture();
// What the window shows now or, without a window, what it showed when it was last
// destroyed; empty when there is neither.
Image LastPicture();

} // namespace korva::platform
