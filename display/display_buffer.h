/* The display buffer record: an 8-bit palette picture that callers draw into and the
   display layer presents. The blitter's buffer copies read its geometry. */
#ifndef KORVA_DISPLAY_BUFFER_H
#define KORVA_DISPLAY_BUFFER_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

struct KorvaBlitHandle;
struct KorvaDisplayPalette; /* the realized palette made from Palette */
typedef struct KorvaWindow KorvaWindow;

/* Callers read Pixels, Pitch, Width, Height, BottomUp, DisplayWidth, DisplayHeight,
   FullScreen, Mode, Palette, ScreenColors, FreeColors, PaletteSize and PaletteFlags, and
   write only pixels; the rest belongs to the display layer. */
typedef struct KorvaDisplayBuffer {
    uint32_t BottomUp;  /* rows stored bottom-up: picture row 0 is the last memory row */
    uint32_t DirtyMode; /* rectangle mode for KorvaNextDirtyRect when presenting */
    uint32_t Mode;      /* 1 to 5 */
    uint32_t FullScreen;
    uint32_t Width, Height;               /* pixels */
    uint32_t Pitch;                       /* bytes per memory row, at least Width */
    uint32_t Stretched;                   /* the display size differs from the buffer size */
    uint32_t DisplayWidth, DisplayHeight; /* the picture on the screen */
    uint32_t ScreenColors;
    uint32_t PaletteSize;
    uint32_t FreeColors;
    uint32_t FreeStart, FreeEnd; /* the entries a video may set */
    uint8_t Palette[1024];       /* blue, green, red, 0 */
    uint32_t PaletteFlags;
    uint32_t RedrawAll;   /* the next present draws the whole picture */
    uint32_t PaletteUsed; /* a palette was set or a present happened */
    uint8_t* Pixels;      /* memory row 0; picture row y is memory row y, or Height - 1 - y
                             when BottomUp */

    uint8_t* SaveBuffer; /* mode 3: video memory kept while another program has the screen */
    struct KorvaDisplayPalette* GdiPalette;
    uint32_t Active; /* full screen: the presenter has the screen */
    KorvaWindow* Window;

    /* Mode 5 with acceleration: the blitter writes straight into the screen surface. */
    uint32_t BlitFlags;
    struct KorvaBlitHandle* Blitter;
    uint32_t SoftwareCursor; /* the cursor is drawn into the surface and must be hidden */
    uint32_t ClipKnown;
    uint32_t AcceleratedOn;                           /* the last present wrote the surface */
    int32_t ClipLeft, ClipTop, ClipRight, ClipBottom; /* surface area it may write */

    /* Rectangles collected for one present: 6 values each (destination x, y, source x,
       y, width, height). */
    uint32_t BatchState; /* 0 none, 2 collecting, 1 presenting the collection */
    uint32_t* RectList;
    uint32_t RectCursor; /* index of the next rectangle to replay */
    uint32_t RectCapacity;
    uint32_t RectCount;
    void* BatchDC;
} KorvaDisplayBuffer;

#ifdef __cplusplus
}
#endif

#endif
