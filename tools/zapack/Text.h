// Text conversion for package contents: UTF-8 (manifests, text files on the
// build machine) to Windows-1252 (what the installer shows), and line ends.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include <string>

namespace zapack {

// Windows-1252 byte of a Unicode code point, or -1 when it has none.
int Cp1252FromCodePoint(uint32_t cp);

// UTF-8 of a Windows-1252 text (the five unassigned bytes become U+FFFD).
std::string Cp1252ToUtf8(const std::string& text);

// Converts a whole UTF-8 text. On failure returns false and error names the
// problem (bad UTF-8, or the first character Windows-1252 cannot hold).
bool Utf8ToCp1252(const std::string& utf8, std::string& out, std::string& error);

// Streaming form for text bodies: UTF-8 (or Windows-1252 passed through) in
// chunks, out with CR LF line ends. A lone LF becomes CR LF; CR LF stays; a
// UTF-8 byte-order mark at the start is dropped. Errors name the line.
// Feeds UTF-8 one byte at a time: Feed returns 1 when a code point is
// complete, 0 when more bytes are needed, -1 for bytes that are not UTF-8
// (overlong forms and surrogates included).
class Utf8Decoder
{
public:
    int Feed(unsigned char b, uint32_t& cp);
    bool Inside() const { return m_pending > 0; }

private:
    uint32_t m_value = 0;
    int m_pending = 0;
    int m_length = 0;
};

class TextBodyConverter
{
public:
    // utf8Output: the body of a UTF-8 package, stored as UTF-8 (a
    // Windows-1252 input converted to it).
    explicit TextBodyConverter(bool utf8Input, bool utf8Output = false) : m_utf8(utf8Input), m_utf8Output(utf8Output) {}
    bool Feed(const char* data, size_t size, bool final, std::string& out, std::string& error);

private:
    bool Emit(int byte, std::string& out);

    bool m_utf8;
    bool m_utf8Output;
    bool m_atStart = true;
    bool m_lastWasCr = false;
    Utf8Decoder m_decoder;
    long m_line = 1;
};

}  // namespace zapack
