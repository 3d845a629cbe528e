// Windows-1252 and UTF-8.
#include "framework/TextCodec.h"

#include <stdlib.h>
#include <string.h>

namespace {

// 0x80 .. 0x9F; the rest of the upper half is Latin-1, the code point itself.
const unsigned short kHighControls[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

}  // namespace

unsigned CodePointOfCp1252(unsigned char b)
{
    return b >= 0x80 && b < 0xA0 ? kHighControls[b - 0x80] : b;
}

// Inverse of CodePointOfCp1252, with -1 for a code point that has no byte. Code points 0x80 to
// 0x9F pass only if the table lists them: 0x81 does, 0x80 does not.
int Cp1252OfCodePoint(unsigned cp)
{
    if (cp < 0x80 || (cp >= 0xA0 && cp <= 0xFF))
        return static_cast<int>(cp);
    for (int i = 0; i < 32; ++i)
        if (kHighControls[i] == cp)
            return 0x80 + i;
    return -1;
}

// Returns the bytes used, or 0 at the end of the text and for a malformed sequence; *cp is then
// left unset.
int NextUtf8(const char* s, unsigned* cp)
{
    const unsigned char* b = reinterpret_cast<const unsigned char*>(s);
    unsigned c = b[0];
    int length;
    unsigned least;     // the smallest code point of that length: below it, an overlong form
    if (c == 0)
        return 0;
    if (c < 0x80) {
        *cp = c;
        return 1;
    }
    // Lead bytes 0xC0 and 0xC1 could only begin overlong forms, and those above 0xF4 only values
    // past 0x10FFFF.
    if (c >= 0xC2 && c <= 0xDF) {
        length = 2, least = 0x80, c &= 0x1F;
    } else if (c >= 0xE0 && c <= 0xEF) {
        length = 3, least = 0x800, c &= 0x0F;
    } else if (c >= 0xF0 && c <= 0xF4) {
        length = 4, least = 0x10000, c &= 0x07;
    } else {
        return 0;
    }
    for (int i = 1; i < length; ++i) {
        if ((b[i] & 0xC0) != 0x80)
            return 0;       // a zero byte ends the loop here too
        // Each following byte adds six bits: C3 A9 starts as 3, then 3 << 6 | 0x29 gives 0xE9.
        c = c << 6 | (b[i] & 0x3F);
    }
    if (c < least || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF))
        return 0;
    *cp = c;
    return length;
}

int IsUtf8Text(const char* s)
{
    unsigned cp;
    // The end is tested first, so a 0 from NextUtf8 here can only mean a malformed sequence. An
    // empty text counts as UTF-8.
    for (int n; *s != 0; s += n)
        if ((n = NextUtf8(s, &cp)) == 0)
            return 0;
    return 1;
}

int PutUtf8(unsigned cp, char* out)
{
    if (cp < 0x80) {
        out[0] = static_cast<char>(cp);
        return 1;
    }
    int length = cp < 0x800 ? 2 : cp < 0x10000 ? 3 : 4;
    // Fills from the last byte back, leaving the lead byte's bits in cp: 0xE9 stores A9, leaves 3,
    // and the lead becomes C3. No terminator is written.
    for (int i = length - 1; i > 0; --i, cp >>= 6)
        out[i] = static_cast<char>(0x80 | (cp & 0x3F));
    static const unsigned char kLead[5] = {0, 0, 0xC0, 0xE0, 0xF0};
    out[0] = static_cast<char>(kLead[length] | cp);
    return length;
}

int Cp1252ToUtf8(const char* in, char* out, int size)
{
    int n = 0;
    char bytes[4];
    for (; *in != 0; ++in) {
        const int length = PutUtf8(CodePointOfCp1252(static_cast<unsigned char>(*in)), bytes);
        // Equality is refused too, since the terminator needs one more byte. A failure empties the
        // output, so size must be at least 1.
        if (size - n <= length) {
            out[0] = 0;
            return -1;
        }
        for (int i = 0; i < length; ++i)
            out[n++] = bytes[i];
    }
    out[n] = 0;
    return n;
}

int Utf8ToCp1252(const char* in, char* out, int size)
{
    int n = 0;
    unsigned cp;
    for (int length; *in != 0; in += length) {
        length = NextUtf8(in, &cp);
        const int b = length != 0 ? Cp1252OfCodePoint(cp) : -1;
        // Stops at malformed input, at a character without a byte, and when no room would remain
        // for the terminator.
        if (b < 0 || n + 1 >= size) {
            out[0] = 0;
            return -1;
        }
        out[n++] = static_cast<char>(b);
    }
    out[n] = 0;
    return n;
}

// The output needs as much room as the input with its terminator and must not overlap it, because
// the input is read again when narrowing is given up.
void NarrowLine(const char* in, char* out)
{
    const int size = static_cast<int>(strlen(in)) + 1;
    const int n = Utf8ToCp1252(in, out, size);
    int ascii = 1;
    for (int i = 0; i < n && ascii; ++i)
        ascii = static_cast<unsigned char>(out[i]) < 0x80;
    // A narrowed line that itself reads as UTF-8 would be ambiguous, so the input is kept. C3 83
    // C2 A9 narrows to C3 A9, which is also valid UTF-8.
    if (n < 0 || (!ascii && IsUtf8Text(out)))
        memcpy(out, in, static_cast<size_t>(size));
}

int WidenCp1252(CString& text)
{
    const int size = text.GetLength() * 3 + 1;     // no byte takes more than three
    char* wide = static_cast<char*>(malloc(static_cast<size_t>(size)));
    if (wide == nullptr)
        return 0;
    Cp1252ToUtf8(text, wide, size);
    // The text changes only here, so a return of 0 leaves it untouched.
    text = wide;
    free(wide);
    return 1;
}
