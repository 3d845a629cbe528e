#include "engine/BodyInflater.h"

#include <string.h>
#include <zlib.h>

#include "framework/Limits.h"

// At most kInflatePieceSize compressed and as many inflated bytes of a file
// are held at once; one inflate call with a full flush per output piece.

int InflateBody(FILE* package, uint32_t length, FILE* out)
{
    z_stream z;
    memset(&z, 0, sizeof z);
    if (inflateInit_(&z, "1.1.2", static_cast<int>(sizeof z)) != Z_OK)
        return 0;
    unsigned char input[kInflatePieceSize];
    unsigned char output[kInflatePieceSize];
    uint32_t left = length;
    int ended = 0;
    int failed = 0;
    while (left > 0 && !failed && !ended) {
        const uInt chunk = left < static_cast<uint32_t>(kInflatePieceSize) ? left : kInflatePieceSize;
        if (fread(input, 1, chunk, package) != chunk) {
            failed = 1;
            break;
        }
        left -= chunk;
        z.next_in = input;
        z.avail_in = chunk;
        for (;;) {
            z.next_out = output;
            z.avail_out = kInflatePieceSize;
            const uInt inputBefore = z.avail_in;
            const int result = inflate(&z, Z_FULL_FLUSH);
            const size_t produced = kInflatePieceSize - z.avail_out;
            if (produced > 0 && fwrite(output, 1, produced, out) != produced) {
                failed = 1;
                break;
            }
            if (result == Z_STREAM_END) {
                ended = 1;
                break;
            }
            // A damaged stream, or one that moves no more: the next
            // chunk (if any) decides, or the body ends incomplete.
            if (result != Z_OK && result != Z_BUF_ERROR) {
                failed = 1;
                break;
            }
            if (produced == 0 && z.avail_in == inputBefore)
                break;
            if (z.avail_in == 0 && z.avail_out > 0)
                break;
        }
    }
    // An empty body makes an empty file. Otherwise the stream must end
    // exactly with the body's last byte.
    if (length > 0 && !failed && (!ended || z.avail_in > 0 || left > 0))
        failed = 1;
    inflateEnd(&z);
    return !failed;
}
