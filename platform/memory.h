/* The one allocator of the library and of both programs: 16-byte aligned blocks. */
#ifndef KORVA_PLATFORM_MEMORY_H
#define KORVA_PLATFORM_MEMORY_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* 0 and 0xFFFFFFFF bytes give null. The block is not cleared. */
void* KorvaAlloc(uint32_t bytes);
/* Null is ignored. */
void KorvaFree(void* block);

#ifdef __cplusplus
}
#endif

#endif
