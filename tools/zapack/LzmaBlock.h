/* One block of a solid package as raw LZMA, by the LZMA SDK's encoder
 * (Debian's lzma-dev ships its source; the installer decodes with the same
 * SDK's decoder). Plain C: the encoder's state is reached by compiling its
 * source into LzmaBlock.c. */
#pragma once

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef struct ZapackLzmaOptions
{
    uint32_t dictionarySize;
    unsigned lc, lp, pb;
    unsigned niceLength; /* matches are looked for up to this length */
} ZapackLzmaOptions;

/* Compresses window[presetSize, presetSize + blockSize) as raw LZMA ending
 * with its end marker. Its matches may reach back into the window's first
 * presetSize bytes (the stream before the block), as a decoder that keeps
 * its dictionary from the block before will have them; `position` is the
 * block's offset in that stream (0 when presetSize is 0). On success *out
 * is a malloc'd buffer of *outSize bytes and the result is 0; otherwise 1
 * (no memory) or 2 (the encoder failed). */
int ZapackLzmaEncodeBlock(const uint8_t* window, size_t presetSize, size_t blockSize, uint64_t position,
                          const ZapackLzmaOptions* options, uint8_t** out, size_t* outSize);

/* Bytes the encoder allocates for a dictionary of that size: the match
 * finder's hash and tree and the coder's tables. */
uint64_t ZapackLzmaEncoderMemory(uint32_t dictionarySize);

#ifdef __cplusplus
}
#endif
