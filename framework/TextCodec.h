// The two encodings a package's texts come in, and the conversions between
// them. A package without a text-encoding field in its extension record is
// Windows-1252; one that has it says which. The programs run with UTF-8 as
// their ANSI code page (their manifest asks for it), so texts are converted
// to UTF-8 when the record is loaded and, for a Windows-1252 package, back
// when the install log is written, which keeps that log's bytes as they were.
#pragma once

#include "framework/String.h"

enum TextEncoding { kTextCp1252 = 0, kTextUtf8 = 1 };

// The code point of a Windows-1252 byte. The five bytes the code page leaves
// unassigned stand for U+0081, U+008D, U+008F, U+0090 and U+009D, as Windows
// converts them, so that every byte goes there and back unchanged.
unsigned CodePointOfCp1252(unsigned char b);
// The Windows-1252 byte of a code point, or -1 when the code page has none.
int Cp1252OfCodePoint(unsigned cp);

// The length of the UTF-8 sequence at s and its code point in *cp; 0 when
// the bytes there are no sound sequence (a stray continuation byte, a short
// sequence, an overlong form, a surrogate, beyond U+10FFFF) or s is at its end.
int NextUtf8(const char* s, unsigned* cp);
// 1 when the zero-terminated text is sound UTF-8 throughout.
int IsUtf8Text(const char* s);
// Appends the UTF-8 of cp (below U+110000) at out; returns its length, 1 to 4.
int PutUtf8(unsigned cp, char* out);

// Converts into out, which has room for size bytes, zero byte included.
// Return the length written, or -1 when the text does not fit, or (to
// Windows-1252) is not sound UTF-8 or holds a character the code page has no
// byte for; out is then the empty text.
int Cp1252ToUtf8(const char* in, char* out, int size);
int Utf8ToCp1252(const char* in, char* out, int size);

// The bytes a line of a Windows-1252 package's run goes out in (its install
// log, its messages on standard error), so that they stay what they were
// before the programs ran in UTF-8: the UTF-8 line in Windows-1252 where the
// code page holds it and the result cannot be read back as UTF-8 (a reader
// takes a line that is sound UTF-8 for UTF-8), else the line as it is. out
// has room for strlen(in) + 1 bytes; the result is never longer.
void NarrowLine(const char* in, char* out);

// Converts text in place from Windows-1252 to UTF-8. Returns 0 when no
// buffer could be had; the text is then unchanged.
int WidenCp1252(CString& text);
