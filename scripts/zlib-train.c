/* zlib-train FILE...: the training run of scripts/build-zlib. Packs each
 * file at zlib levels 6 and 9 in memory and unpacks it again the way the
 * installer does (512 compressed bytes in, 512 bytes out, one inflate call
 * with a full flush per output buffer), so that the profile the compiler
 * gets is that of the installer's decoding. Exits 1 when a round trip
 * differs. */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <zlib.h>

static unsigned char* ReadAll(const char* path, unsigned long* size)
{
    FILE* f = fopen(path, "rb");
    unsigned char* data = 0;
    long n;
    if (!f)
        return 0;
    if (fseek(f, 0, SEEK_END) == 0 && (n = ftell(f)) > 0 && fseek(f, 0, SEEK_SET) == 0) {
        data = malloc((size_t)n);
        if (data && fread(data, 1, (size_t)n, f) != (size_t)n) {
            free(data);
            data = 0;
        }
        *size = (unsigned long)n;
    }
    fclose(f);
    return data;
}

/* Unpacks packed into expected's size and compares. */
static int RoundTrip(const unsigned char* packed, unsigned long packedSize, const unsigned char* expected,
                     unsigned long size)
{
    unsigned char input[512], output[512];
    unsigned long in = 0, out = 0;
    int ended = 0, ok = 1;
    z_stream z;
    memset(&z, 0, sizeof z);
    if (inflateInit(&z) != Z_OK)
        return 0;
    while (in < packedSize && !ended && ok) {
        const unsigned chunk = packedSize - in < 512 ? (unsigned)(packedSize - in) : 512;
        memcpy(input, packed + in, chunk);
        in += chunk;
        z.next_in = input;
        z.avail_in = chunk;
        for (;;) {
            const unsigned before = z.avail_in;
            unsigned produced;
            int result;
            z.next_out = output;
            z.avail_out = 512;
            result = inflate(&z, Z_FULL_FLUSH);
            produced = 512 - z.avail_out;
            if (out + produced > size || memcmp(output, expected + out, produced) != 0) {
                ok = 0;
                break;
            }
            out += produced;
            if (result == Z_STREAM_END) {
                ended = 1;
                break;
            }
            if (result != Z_OK && result != Z_BUF_ERROR) {
                ok = 0;
                break;
            }
            if ((produced == 0 && z.avail_in == before) || (z.avail_in == 0 && z.avail_out > 0))
                break;
        }
    }
    inflateEnd(&z);
    return ok && ended && out == size;
}

int main(int argc, char** argv)
{
    static const int levels[] = {6, 9};
    int i, l;
    for (i = 1; i < argc; ++i) {
        unsigned long size = 0;
        unsigned char* data = ReadAll(argv[i], &size);
        if (!data) {
            fprintf(stderr, "zlib-train: cannot read %s\n", argv[i]);
            return 1;
        }
        for (l = 0; l < 2; ++l) {
            uLongf packedSize = compressBound(size);
            unsigned char* packed = malloc(packedSize);
            if (!packed || compress2(packed, &packedSize, data, size, levels[l]) != Z_OK ||
                !RoundTrip(packed, packedSize, data, size)) {
                fprintf(stderr, "zlib-train: %s at level %d does not come back whole\n", argv[i], levels[l]);
                return 1;
            }
            free(packed);
        }
        free(data);
    }
    return 0;
}
