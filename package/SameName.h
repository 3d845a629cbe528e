// When two paths name the same file on Windows. The installer, the
// uninstaller and zapack decide with this one rule whether two rows collide,
// whether a row writes a backup's name and whether two log lines are one:
// - letters fold as Windows-1252 defines its upper and lower case pairs (not
//   only A-Z: also the accented letters, Š/š, Œ/œ, Ž/ž and Ÿ/ÿ), or, for
//   UTF-8 texts, as Unicode pairs them (Ω/ω, Ю/ю, Ａ/ａ, ...);
// - trailing dots and spaces of each component are dropped ("a.txt." and
//   "a.txt " are "a.txt"); "." and ".." stay as they are;
// - '/' is '\', and a run of separators is one (a leading "\\" of a share
//   stays two); a trailing separator is dropped.
// Windows itself compares file names by upper-casing each UTF-16 unit with the
// volume's upcase table (Unicode's simple uppercase mapping) and then
// comparing ordinally, as CompareStringOrdinal with bIgnoreCase does; the
// Windows-1252 pairs below are exactly the pairs that mapping joins within the
// code page, the UTF-8 table is that mapping (package/NameFold.h), and the Win32 path normalisation drops the trailing dots and
// spaces. No platform call is made here.
#pragma once

// UTF-8 texts (1) or Windows-1252 ones (0, the start): with UTF-8, letters
// fold over the whole Basic Multilingual Plane (package/NameFold.h), as
// Windows' own comparison of file names does, and other bytes stay. The
// programs set it once they know the encoding their texts are in.
void SetUtf8Names(int utf8);

// The upper-case form of a Windows-1252 byte (bytes without a pair stay).
unsigned char FoldNameByte(unsigned char c);

// Writes the comparison key of path into key: equal keys name the same file.
// The key is never longer than the path (also in UTF-8), so a buffer of strlen(path) + 1
// bytes holds it (key may not overlap path).
void MakeNameKey(const char* path, char* key);

// 1 when a and b name the same file under the rule above.
int IsSameName(const char* a, const char* b);

// FNV-1a over the bytes of path's key (MakeNameKey), without making it:
// paths that name the same file hash alike.
unsigned int NameKeyHash(const char* path);
