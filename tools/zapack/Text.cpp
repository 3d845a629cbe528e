// UTF-8 to Windows-1252 and CR LF line ends.
#include "tools/zapack/Text.h"

#include "framework/TextCodec.h"

#include <stdio.h>

namespace zapack {

namespace {

// Code points of the bytes 0x80..0x9F; 0 marks the five bytes with none.
const uint16_t kHighControls[32] = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0,      0x017D, 0,
    0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178,
};

std::string Describe(uint32_t cp)
{
    char text[32];
    snprintf(text, sizeof text, "U+%04X", static_cast<unsigned>(cp));
    return text;
}

}  // namespace

// Takes one byte and returns 1 with cp set, 0 while a sequence is incomplete, or -1 for malformed
// input; cp is written only on 1. E2 82 AC runs through the values 2, 0x82 and 0x20AC. After -1
// nothing is pending, and the offending byte is consumed, not tried again as the start of a new
// sequence.
int Utf8Decoder::Feed(unsigned char b, uint32_t& cp)
{
    static const uint32_t kMinimum[4] = {0, 0x80, 0x800, 0x10000};
    if (m_pending == 0) {
        if (b < 0x80) { cp = b; return 1; }
        // C0 and C1 are left out because they could only begin overlong forms of ASCII.
        if (b >= 0xC2 && b <= 0xDF) { m_value = b & 0x1F; m_pending = 1; }
        else if (b >= 0xE0 && b <= 0xEF) { m_value = b & 0x0F; m_pending = 2; }
        else if (b >= 0xF0 && b <= 0xF4) { m_value = b & 0x07; m_pending = 3; }
        else return -1;
        m_length = m_pending;
        return 0;
    }
    if ((b & 0xC0) != 0x80) {
        m_pending = 0;
        return -1;
    }
    m_value = (m_value << 6) | (b & 0x3F);
    if (--m_pending > 0)
        return 0;
    // Refuses overlong forms, surrogates and values past the Unicode range. E0 80 80 decodes to 0,
    // below the 0x800 that three bytes must reach.
    if (m_value < kMinimum[m_length] || m_value > 0x10FFFF || (m_value >= 0xD800 && m_value <= 0xDFFF))
        return -1;
    cp = m_value;
    return 1;
}

// Returns the byte, or -1 when there is none. U+20AC is found at index 0 and gives 0x80; the
// control U+0081 gives -1, since 0x80..0x9F are not passed through.
int Cp1252FromCodePoint(uint32_t cp)
{
    if (cp < 0x80 || (cp >= 0xA0 && cp <= 0xFF))
        return static_cast<int>(cp);
    for (int i = 0; i < 32; ++i)
        if (kHighControls[i] != 0 && kHighControls[i] == cp)
            return 0x80 + i;
    return -1;
}

std::string Cp1252ToUtf8(const std::string& text)
{
    std::string out;
    for (unsigned char b : text) {
        uint32_t cp = b;
        // Bytes without a character become U+FFFD, so this direction cannot fail. The table's
        // values all lie below 0x10000, hence no four-byte form below.
        if (b >= 0x80 && b < 0xA0)
            cp = kHighControls[b - 0x80] ? kHighControls[b - 0x80] : 0xFFFD;
        if (cp < 0x80) {
            out.push_back(static_cast<char>(cp));
        } else if (cp < 0x800) {
            out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
            out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
        } else {
            out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
            out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
        }
    }
    return out;
}

// The messages lack a subject, for the caller to put a name in front. out must not be the same
// string as utf8, since it is cleared first, and after a failure it holds the part converted so
// far.
bool Utf8ToCp1252(const std::string& utf8, std::string& out, std::string& error)
{
    out.clear();
    Utf8Decoder decoder;
    for (char c : utf8) {
        uint32_t cp;
        int state = decoder.Feed(static_cast<unsigned char>(c), cp);
        if (state < 0) {
            error = "is not valid UTF-8";
            return false;
        }
        if (state == 0)
            continue;
        if (cp == 0) {
            error = "contains a zero character, which a package text cannot hold";
            return false;
        }
        int b = Cp1252FromCodePoint(cp);
        if (b < 0) {
            error = "contains " + Describe(cp) + ", which Windows-1252 cannot represent";
            return false;
        }
        out.push_back(static_cast<char>(b));
    }
    // A text cut off inside a sequence made Feed return 0 at its last byte, so the loop alone
    // would accept it.
    if (decoder.Inside()) {
        error = "is not valid UTF-8";
        return false;
    }
    return true;
}

// Gives a lone LF its CR and leaves CR LF and a lone CR as they are. It may work on single bytes
// of UTF-8 output because the bytes of a multibyte sequence are all 0x80 or above.
bool TextBodyConverter::Emit(int byte, std::string& out)
{
    if (byte == '\n') {
        if (!m_lastWasCr)
            out.push_back('\r');
        ++m_line;
    }
    // Kept in a member so that a CR ending one chunk and an LF starting the next still count as
    // one line end.
    m_lastWasCr = byte == '\r';
    out.push_back(static_cast<char>(byte));
    return true;
}

// Takes a body in chunks of any size: a split sequence, the line number and the last CR carry over
// between calls. Pass final with the last chunk, or a sequence cut off at the end goes unnoticed.
// On failure out may already hold converted text.
bool TextBodyConverter::Feed(const char* data, size_t size, bool final, std::string& out, std::string& error)
{
    for (size_t i = 0; i < size; ++i) {
        unsigned char b = static_cast<unsigned char>(data[i]);
        if (!m_utf8 && m_utf8Output) {
            char bytes[4];
            for (int k = 0, n = PutUtf8(CodePointOfCp1252(b), bytes); k < n; ++k)
                Emit(static_cast<unsigned char>(bytes[k]), out);
            continue;
        }
        if (!m_utf8) {
            Emit(b, out);
            continue;
        }
        uint32_t cp;
        int state = m_decoder.Feed(b, cp);
        if (state < 0) {
            error = "line " + std::to_string(m_line) + " is not valid UTF-8";
            return false;
        }
        if (state == 0)
            continue;
        bool first = m_atStart;
        m_atStart = false;
        // Only a byte order mark at the very start is dropped. A later U+FEFF is kept in UTF-8
        // output and refused for Windows-1252.
        if (first && cp == 0xFEFF)
            continue;
        if (m_utf8Output) {
            char bytes[4];
            for (int k = 0, n = PutUtf8(cp, bytes); k < n; ++k)
                Emit(static_cast<unsigned char>(bytes[k]), out);
            continue;
        }
        int c = Cp1252FromCodePoint(cp);
        if (c < 0) {
            error = "line " + std::to_string(m_line) + " contains " + Describe(cp) +
                    ", which Windows-1252 cannot represent";
            return false;
        }
        Emit(c, out);
    }
    if (final && m_decoder.Inside()) {
        error = "line " + std::to_string(m_line) + " ends inside a UTF-8 sequence";
        return false;
    }
    return true;
}

}  // namespace zapack
