/* Korvane blitter: 8-bit palette pictures drawn 1x or doubled into 8-bit or 16-bit
   destinations, and copies between display buffers. Both programs export these names. */
#ifndef KORVA_BLIT_H
#define KORVA_BLIT_H

#include <stdint.h>

#include "display/display_buffer.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Blitter flags. A 16-bit destination is asked with one of the two format values. */
enum {
    KORVA_BLIT_2X = 0x2,
    KORVA_BLIT_SMOOTHING = 0x4,  /* wins over 2x and interlaced */
    KORVA_BLIT_INTERLACED = 0x8, /* wins over 2x */
    KORVA_BLIT_FORMAT_MASK = 0xC0000000u,
    KORVA_BLIT_555 = 0x80000000u,
    KORVA_BLIT_565 = 0xC0000000u
};

/* KorvaBlitSetPalette layouts of the 256 input entries. */
enum {
    KORVA_PALETTE_WIDE = 0x1,    /* two bytes per component, the first one counts */
    KORVA_PALETTE_BGR = 0x2,     /* blue, green, red */
    KORVA_PALETTE_QUAD = 0x4,    /* four components per entry, colour in the first three */
    KORVA_PALETTE_SKIP_ONE = 0x8 /* with QUAD: colour in the last three */
};

/* Variant numbers: 6 for a 16-bit destination, plus 1 for 2x, 2 interlaced, 3 smoothing. */
enum {
    KORVA_VARIANT_8_1X = 0,
    KORVA_VARIANT_8_2X = 1,
    KORVA_VARIANT_8_INTERLACED = 2,
    KORVA_VARIANT_8_SMOOTHING = 3,
    KORVA_VARIANT_16_1X = 6,
    KORVA_VARIANT_16_2X = 7,
    KORVA_VARIANT_16_INTERLACED = 8,
    KORVA_VARIANT_16_SMOOTHING = 9
};

/* One blitter. The handle and its tables are one block; which tables exist is fixed by
   the flags given at open. Callers read the fields and never write them. */
typedef struct KorvaBlitHandle {
    uint32_t Flags;
    uint8_t* Palette;      /* 256 x red, green, blue; null for 8-bit handles without smoothing */
    void* Smoothing;       /* 65536 entries [a x 256 + b]: bytes (8-bit) or 16-bit colours */
    void* SmoothingLower;  /* with Smoothing: the lower row of a smoothed pixel c whose left
                              neighbour is l, [c x 256 + l] = S[c, l] then S[c, c], as two bytes
                              (8-bit) or two 16-bit colours */
    uint16_t* ColourTable; /* 256 16-bit colours; null unless opened with a 16-bit format */
    uint32_t* ColourPairs; /* with ColourTable: the colours of index a then index b at
                              [b x 256 + a], so that 16-bit blits look up two pixels at once */
    int32_t Variant;
    uint32_t PaletteSerial;     /* palettes accepted so far */
    uint32_t ColourTableSerial; /* palette serial the colour table was built for */
    uint32_t SmoothingSerial;   /* palette serial the smoothing table was built for */
    uint32_t SmoothingDepth;    /* 8 or 16; 0 before the first build */
    uint32_t FirstPalette;      /* 1 until the first palette is accepted */
    uint32_t ColourTableFormat; /* format bits the colour table was built with */
    uint32_t SmoothingFormat;   /* format bits the 16-bit smoothing table was built with */
} KorvaBlitHandle;

/* Null when the flags ask for 16-bit pixels without a conversion rule (0x40000000 alone)
   or memory is short. */
KorvaBlitHandle* KorvaBlitOpen(uint32_t flags);
void KorvaBlitClose(KorvaBlitHandle* handle);
/* 1 when the palette was taken and the tables rebuilt; 0 when the handle keeps no palette,
   the palette is unchanged, or an argument is null. */
uint32_t KorvaBlitSetPalette(KorvaBlitHandle* handle, const void* colours, uint32_t paletteFlags);
/* 0, handle unchanged, when the flags need a table the handle was not opened with. */
uint32_t KorvaBlitSetFlags(KorvaBlitHandle* handle, uint32_t flags);
/* The variant's name into text (at least 31 bytes), " using MMX" added when the variant
   has a SIMD path in use. Returns text, or null for null arguments. */
char* KorvaBlitString(const KorvaBlitHandle* handle, char* text);
/* 0 forbids the SIMD routines, 1 allows them, other values only ask. 1 when they are in
   use. */
uint32_t KorvaUseMMX(uint32_t mode);

/* The drawing operations answer 1 when they drew and 0 when they did nothing: an empty
   rectangle, a variant they do not serve, or refused arguments (null pointers, pitches
   smaller than the rows drawn, rectangles outside the buffers). Coordinates of KorvaBlit
   are in source pixels: 2x variants draw at twice the destination position. */
uint32_t KorvaBlit(const KorvaBlitHandle* handle, void* dest, int32_t destPitch, uint32_t destX,
                   uint32_t destY, const uint8_t* src, int32_t srcPitch, uint32_t srcX,
                   uint32_t srcY, uint32_t width, uint32_t height);
/* 8-bit 1x handles only. Pixels equal to the key (low 8 bits) are not drawn. */
uint32_t KorvaBlitTrans(const KorvaBlitHandle* handle, void* dest, int32_t destPitch,
                        uint32_t destX, uint32_t destY, const uint8_t* src, int32_t srcPitch,
                        uint32_t srcX, uint32_t srcY, uint32_t width, uint32_t height,
                        uint32_t key);
/* Pixels whose mask pixel equals the key are not drawn; the mask has the source's layout. */
uint32_t KorvaBlitMask(const KorvaBlitHandle* handle, void* dest, int32_t destPitch, uint32_t destX,
                       uint32_t destY, const uint8_t* src, int32_t srcPitch, uint32_t srcX,
                       uint32_t srcY, uint32_t width, uint32_t height, uint32_t key,
                       const uint8_t* mask);
/* Source pixels equal to the key show the background (source layout) instead. */
uint32_t KorvaBlitMerge(const KorvaBlitHandle* handle, void* dest, int32_t destPitch,
                        uint32_t destX, uint32_t destY, const uint8_t* src, int32_t srcPitch,
                        uint32_t srcX, uint32_t srcY, uint32_t width, uint32_t height, uint32_t key,
                        const uint8_t* background);
/* Fills a rectangle given in destination pixels. A negative colour is the raw pixel value
   -colour; otherwise a palette index, converted for 16-bit handles. */
uint32_t KorvaBlitClear(const KorvaBlitHandle* handle, void* dest, int32_t destPitch, uint32_t x,
                        uint32_t y, uint32_t width, uint32_t height, int32_t colour);

/* Copies between display buffers in picture coordinates (row 0 at the top whatever the
   order in memory), so the picture stays upright. Mask and background buffers must have
   the source's Pitch and BottomUp. */
uint32_t KorvaBufferToBuffer(KorvaDisplayBuffer* dest, uint32_t destX, uint32_t destY,
                             const KorvaDisplayBuffer* src, uint32_t srcX, uint32_t srcY,
                             uint32_t width, uint32_t height);
uint32_t KorvaBufferToBufferTrans(KorvaDisplayBuffer* dest, uint32_t destX, uint32_t destY,
                                  const KorvaDisplayBuffer* src, uint32_t srcX, uint32_t srcY,
                                  uint32_t width, uint32_t height, uint32_t key);
uint32_t KorvaBufferToBufferMask(KorvaDisplayBuffer* dest, uint32_t destX, uint32_t destY,
                                 const KorvaDisplayBuffer* src, uint32_t srcX, uint32_t srcY,
                                 uint32_t width, uint32_t height, uint32_t key,
                                 const KorvaDisplayBuffer* mask);
uint32_t KorvaBufferToBufferMerge(KorvaDisplayBuffer* dest, uint32_t destX, uint32_t destY,
                                  const KorvaDisplayBuffer* src, uint32_t srcX, uint32_t srcY,
                                  uint32_t width, uint32_t height, uint32_t key,
                                  const KorvaDisplayBuffer* background);

#ifdef __cplusplus
}
#endif

#endif
