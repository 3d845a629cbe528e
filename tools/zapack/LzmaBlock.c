/* The LZMA SDK's encoder with a preset dictionary, which its API lacks: the
 * match finder runs over the preset and the block as one input, skips the
 * preset (so that it is in the tree, as the bytes before the block are in
 * the decoder's dictionary) and the coder then starts at the block, with its
 * position counted from the stream's start. */
#define _7ZIP_ST
#include "LzmaEnc.c"

#include <stdlib.h>

#include "tools/zapack/LzmaBlock.h"

static void* BlockAlloc(void* p, size_t size)
{
    (void)p;
    return malloc(size);
}

static void BlockFree(void* p, void* address)
{
    (void)p;
    free(address);
}

static ISzAlloc g_blockAlloc = {BlockAlloc, BlockFree};

/* The coder's output, grown as it comes. */
typedef struct
{
    ISeqOutStream funcs;
    Byte* data;
    size_t size, capacity;
    int failed;
} GrowingOut;

static size_t GrowingWrite(void* pp, const void* data, size_t size)
{
    GrowingOut* p = (GrowingOut*)pp;
    if (p->capacity - p->size < size) {
        size_t capacity = p->capacity * 2;
        Byte* grown;
        if (capacity - p->size < size)
            capacity = p->size + size;
        grown = (Byte*)realloc(p->data, capacity);
        if (grown == NULL) {
            p->failed = 1;
            return 0;
        }
        p->data = grown;
        p->capacity = capacity;
    }
    memcpy(p->data + p->size, data, size);
    p->size += size;
    return size;
}

int ZapackLzmaEncodeBlock(const uint8_t* window, size_t presetSize, size_t blockSize, uint64_t position,
                          const ZapackLzmaOptions* options, uint8_t** out, size_t* outSize)
{
    CLzmaEncProps props;
    CLzmaEnc* p;
    GrowingOut sink;
    SRes res;
    *out = NULL;
    *outSize = 0;
    LzmaEncProps_Init(&props);
    props.level = 9;
    props.dictSize = options->dictionarySize;
    props.lc = (int)options->lc;
    props.lp = (int)options->lp;
    props.pb = (int)options->pb;
    props.fb = (int)options->niceLength;
    props.writeEndMark = 1;
    props.numThreads = 1;
    p = (CLzmaEnc*)LzmaEnc_Create(&g_blockAlloc);
    if (p == NULL)
        return 1;
    sink.funcs.Write = GrowingWrite;
    sink.capacity = blockSize / 2 + 4096;
    sink.size = 0;
    sink.failed = 0;
    sink.data = (Byte*)malloc(sink.capacity);
    if (sink.data == NULL) {
        LzmaEnc_Destroy(p, &g_blockAlloc, &g_blockAlloc);
        return 1;
    }
    res = LzmaEnc_SetProps(p, &props);
    if (res == SZ_OK) {
        p->writeEndMark = 1;
        p->rc.outStream = &sink.funcs;
        res = LzmaEnc_MemPrepare(p, window, presetSize + blockSize, 0, &g_blockAlloc, &g_blockAlloc);
    }
    if (res == SZ_OK && presetSize > 0) {
        /* What the first coding step would do, then the preset passed over. */
        p->matchFinder.Init(p->matchFinderObj);
        p->needInit = 0;
        p->matchFinder.Skip(p->matchFinderObj, (UInt32)presetSize);
        p->nowPos64 = position;
    }
    if (res == SZ_OK)
        res = LzmaEnc_Encode2(p, NULL);
    LzmaEnc_Destroy(p, &g_blockAlloc, &g_blockAlloc);
    if (res != SZ_OK || sink.failed) {
        free(sink.data);
        return res == SZ_ERROR_MEM || sink.failed ? 1 : 2;
    }
    *out = sink.data;
    *outSize = sink.size;
    return 0;
}

uint64_t ZapackLzmaEncoderMemory(uint32_t dictionarySize)
{
    /* Level 9's finder: a binary tree of two 4-byte links a position and a
     * hash table of at most a 4-byte entry for every four positions. */
    return (uint64_t)dictionarySize * 8 + (uint64_t)dictionarySize * 2 + ((uint64_t)4 << 20);
}
