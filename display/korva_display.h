/* Korvane display layer: the one display window of the process, its current display
   buffer in one of five modes, presenting, palettes, keys and message boxes. */
#ifndef KORVA_DISPLAY_H
#define KORVA_DISPLAY_H

#include <stdint.h>

#include "decoder/korva.h"
#include "display/display_buffer.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Display modes (the buffer's Mode). */
enum {
    KORVA_MODE_AUTOMATIC = 0, /* request only: becomes 5 or 4 */
    KORVA_MODE_FULL_320X240 = 1,
    KORVA_MODE_FULL_320X200 = 2,
    KORVA_MODE_FULL_320X200_DIRECT = 3, /* the picture is the presenter's video memory */
    KORVA_MODE_DIBS = 4,
    KORVA_MODE_DIB_SECTION = 5 /* may write the screen surface directly */
};

/* Mode request of KorvaDisplayBufferOpen: a mode plus these options. */
enum {
    KORVA_REQUEST_NO_ACCELERATION = 0x80,
    KORVA_REQUEST_SMOOTHING = 0x100,
    KORVA_REQUEST_INTERLACED = 0x200
};

/* Display flags of KorvaDisplayOpen. The low five bits choose the method: 22 full screen
   320x240, 23 full screen 320x200 (direct unless double buffered), 24 DIBs, 25 DIB
   section, anything else automatic. */
enum {
    KORVA_DISPLAY_METHOD_MASK = 0x1F,
    KORVA_DISPLAY_FULL_320X240 = 22,
    KORVA_DISPLAY_FULL_320X200 = 23,
    KORVA_DISPLAY_DIBS = 24,
    KORVA_DISPLAY_DIB_SECTION = 25,
    KORVA_DISPLAY_NO_ACCELERATION = 0x20,
    KORVA_DISPLAY_SMOOTHING = 0x40,  /* when a direct present doubles the picture */
    KORVA_DISPLAY_INTERLACED = 0x80, /* when a direct present doubles the picture */
    KORVA_DISPLAY_DOUBLE_BUFFER = 0x100,
    KORVA_DISPLAY_NO_CAPTION = 0x200,
    KORVA_DISPLAY_KEEP_PICTURE = 0x1000, /* a reused full-screen buffer is not cleared */
    KORVA_DISPLAY_NO_DIALOG_FRAME = 0x4000,
    KORVA_DISPLAY_THIN_BORDER = 0x8000
};

/* Key codes of the key queue besides characters (which are their own codes). */
enum {
    KORVA_KEY_SHIFT_TAB = 137,
    KORVA_KEY_PAGE_UP = 0xA1,
    KORVA_KEY_PAGE_DOWN = 0xA2,
    KORVA_KEY_END = 0xA3,
    KORVA_KEY_HOME = 0xA4,
    KORVA_KEY_LEFT = 0xA5,
    KORVA_KEY_UP = 0xA6,
    KORVA_KEY_RIGHT = 0xA7,
    KORVA_KEY_DOWN = 0xA8,
    KORVA_KEY_INSERT = 0xAD,
    KORVA_KEY_DELETE = 0xAE,
    KORVA_KEY_F1 = 0xD0,       /* to F10 at 0xD9 */
    KORVA_KEY_SHIFT_F1 = 0xDA, /* to 0xE3 */
    KORVA_KEY_CTRL_F1 = 0xE4,  /* to 0xED */
    KORVA_KEY_ALT_F1 = 0xEE,   /* to 0xF7 */
    KORVA_KEY_CLOSE = 241      /* the close box; the window stays open */
};

/* Present results. */
enum { KORVA_PRESENT_WHOLE = 256 };

enum { KORVA_DISPLAY_DESCRIPTION_SIZE = 128 };

/* Window and buffer. */

/* Opens the window on first use and the current buffer for width x height (reusing a
   large enough full-screen one), and places the window; x or y of -1 centres the client
   area on the screen. 1 on success, 0 when no buffer could be made. */
uint32_t KorvaDisplayOpen(uint32_t width, uint32_t height, int32_t x, int32_t y,
                          uint32_t displayFlags);
/* Closes the window and the current buffer, keeping the buffer's description and
   ScreenColors for KorvaDisplayLastClosed. */
void KorvaDisplayClose(void);
/* A buffer of the requested mode (0 automatic) for the window; a display size of 0 means
   the buffer's size. Null when the mode cannot be had or the sizes are absurd. */
KorvaDisplayBuffer* KorvaDisplayBufferOpen(KorvaWindow* window, uint32_t modeRequest,
                                           uint32_t width, uint32_t height, uint32_t displayWidth,
                                           uint32_t displayHeight);
void KorvaDisplayBufferClose(KorvaDisplayBuffer* buffer);
/* x or y of -1 centres the client area. */
void KorvaDisplayMoveWindow(int32_t x, int32_t y, uint32_t clientWidth, uint32_t clientHeight);
/* The display size of the next buffer the window opens (0 x 0: the buffer's size). */
void KorvaDisplaySetStretch(uint32_t displayWidth, uint32_t displayHeight);
uint32_t KorvaDisplayHasFocus(const KorvaDisplayBuffer* buffer);
KorvaDisplayBuffer* KorvaDisplayCurrent(void);
/* The display window, or null when there is none. */
KorvaWindow* KorvaDisplayWindow(void);
/* The description and ScreenColors of the buffer KorvaDisplayClose closed last (empty and
   0 before). `description` holds KORVA_DISPLAY_DESCRIPTION_SIZE bytes; either may be
   null. */
void KorvaDisplayLastClosed(char* description, uint32_t* screenColors);
/* The number of colours the screen shows now (2 to the bits per pixel, at most 2^24),
   whether or not a buffer is open. */
uint32_t KorvaDisplayScreenColors(void);

/* Presenting. */

/* Presents a rectangle of the buffer (source x, y, width, height, clipped to the buffer)
   at destination x, y of the client area plus its place in the picture. Returns
   KORVA_PRESENT_WHOLE when the whole picture was drawn, so further rectangles of the same
   change need not be. `dc` is accepted for callers that pass the target they paint on;
   drawing always goes to the display window. */
uint32_t KorvaDisplayBlit(KorvaDisplayBuffer* buffer, void* dc, int32_t destX, int32_t destY,
                          uint32_t srcX, uint32_t srcY, uint32_t width, uint32_t height);
/* Collects the following presents and draws them together at KorvaDisplayEndRects. */
void KorvaDisplayBeginRects(KorvaDisplayBuffer* buffer);
uint32_t KorvaDisplayEndRects(KorvaDisplayBuffer* buffer);
/* Presents the changed rectangles of the frame just decoded into the current buffer. */
void KorvaDisplayShowFrame(Korva* k);
/* Makes the decoder write frames at x, y of the current buffer; KorvaSetOutput's answer,
   0 without a buffer. */
uint32_t KorvaDisplaySetOutput(Korva* k, uint32_t x, uint32_t y);
void KorvaDisplayFill(KorvaDisplayBuffer* buffer, uint8_t colour);
/* Fills the current buffer and presents it whole. */
void KorvaDisplayClear(uint8_t colour);
/* The name of the buffer's mode, and the blitter when presents write the screen surface;
   `out` holds KORVA_DISPLAY_DESCRIPTION_SIZE bytes. Empty for a null buffer. */
char* KorvaDisplayDescribe(const KorvaDisplayBuffer* buffer, char* out);
/* The user's screen mode is never changed: always 0. */
uint32_t KorvaDisplaySetResolution(uint32_t code);

/* Palette. */

/* Makes 256 colours the buffer's, in the layout given by the flags (0: red, green, blue;
   0x4: four bytes an entry, 0x8 with it: after one leading byte; 0x2: blue first; 0x1:
   two bytes a component). Reserved colours of an 8-bit screen stay; a free colour equal
   to a reserved one has its red nudged by one. */
uint32_t KorvaDisplaySetPalette(KorvaDisplayBuffer* buffer, const void* palette,
                                uint32_t layoutFlags);
/* Realizes the buffer's palette on the screen; the number of system entries changed. */
uint32_t KorvaDisplayRealizePalette(KorvaDisplayBuffer* buffer);
/* The 256 system palette entries as red, green, blue (black on true-colour screens). */
void KorvaDisplayGetSystemPalette(uint8_t out[768]);

/* Window messages, keys, message boxes. */

void KorvaDisplayPumpMessages(void);
uint32_t KorvaDisplayKeyWaiting(void);
/* Pumps, then tells whether the close box's code is among the queued keys. */
uint32_t KorvaDisplayCloseWaiting(void);
/* Waits for a key and returns the oldest queued code. */
uint8_t KorvaDisplayGetKey(void);
/* Sleeps until a window message arrives or ms milliseconds have passed: for waits whose
   own work (the next frame, the sound service) is due then. */
void KorvaDisplayIdle(uint32_t ms);
/* Mouse button releases in the client area so far; readers take differences. */
uint32_t KorvaDisplayLeftClicks(void);
uint32_t KorvaDisplayRightClicks(void);
/* A box with text1 (less a leading blank), text2 and text3, each may be null; a null title
   is the program title. A stop icon when stop is 1. Also written to stderr. */
void KorvaDisplayMessage(const char* title, const char* text1, const char* text2, const char* text3,
                         uint8_t stop);
/* The program title: the caption of new windows and the title of message boxes. */
void KorvaDisplaySetTitle(const char* title);
/* Changes the caption of the open window. */
void KorvaDisplaySetCaption(const char* caption);
/* With on = 1 the window (the one open and those opened later) may be resized by the user,
   and F11 or "f" make it cover the screen and back; the picture is shown scaled to fit,
   keeping its shape. Those keys then queue no code. For a viewer's window: a program
   that reads every key (a script) leaves it off. */
void KorvaDisplayLetUserSize(uint32_t on);

/* Hides the cursor when it lies over the rectangle (client coordinates with a window,
   screen coordinates without); returns what KorvaDisplayShowCursor needs to undo it. */
uint32_t KorvaDisplayHideCursorOver(KorvaWindow* window, int32_t x, int32_t y, uint32_t width,
                                    uint32_t height);
void KorvaDisplayShowCursor(uint32_t count);

#ifdef __cplusplus
}
#endif

#endif
