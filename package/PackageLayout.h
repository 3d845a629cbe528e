// The package's layout, as every reader and the builder see it: how numbers
// are stored, what the bodies behind the record look like and in which
// order they come, and the extension record zapack writes behind the last
// body (docs/package-format.md). The check block that ends a package has its
// own header (package/CheckBlock.h); the record's start values are in
// package/Constants.h, the file-list entry kinds in package/FileRow.h.
#pragma once

#include <stdint.h>

// Every number in a package is little-endian. Always inlined: in the
// programs a call costs more bytes than the four loads.
__attribute__((always_inline)) inline uint32_t LoadLittleEndian32(const uint8_t* b)
{
    return static_cast<uint32_t>(b[0]) | static_cast<uint32_t>(b[1]) << 8 | static_cast<uint32_t>(b[2]) << 16 |
           static_cast<uint32_t>(b[3]) << 24;
}

__attribute__((always_inline)) inline uint16_t LoadLittleEndian16(const uint8_t* b)
{
    return static_cast<uint16_t>(b[0] | b[1] << 8);
}

// The smallest project record there is: eleven ints and fifteen empty
// strings (a length and a zero byte each), with no file, object or
// reserved-list entry.
const long kSmallestRecord = 11 * 4 + 15 * 5;

// The start-offset trailer of an installer: the package's offset, 4 bytes.
const long kTrailerSize = 4;

// The two kinds of body. A stored body (the readme and licence texts, the
// uninstaller) is its 4-byte length and the bytes; a file body is the 4-byte
// length of its zlib stream, the MS-DOS date and time (2 bytes each) and
// the stream.
enum BodyKind { kBodyStored, kBodyFile };
const long kStoredBodyHeaderSize = 4;
const long kFileBodyHeaderSize = 8;
const long kBodyHeaderMax = kFileBodyHeaderSize;

// The text bodies directly behind the record, in this order; each is there
// when the record's flag for it is 1. File bodies follow (one per file row),
// then the uninstaller's.
enum TextBody { kTextReadme, kTextLicence, kTextBodyCount };

// The extension record: behind the last body, in front of the check block,
// which covers it. All numbers little-endian:
//   0    8  kExtensionMagic ("ONDXEXT" and the framing's version)
//   8    4  length L of the whole record, header included
//   12   4  zero (reserved)
//   16   .  fields up to L: kind (2), flags (2), length n (4), n value bytes
// A field whose kind a reader does not know is passed over by its length,
// unless its flags say that it must be understood.
const char kExtensionMagic[8] = {'O', 'N', 'D', 'X', 'E', 'X', 'T', '\x01'};
const uint32_t kExtensionHeaderSize = 16;
const uint32_t kExtensionFieldHeaderSize = 8;
// Flag bit of a field that an installer must understand to install the
// package: one that does not know the kind refuses the package.
const uint16_t kExtensionFieldRequired = 0x0001;

// Field kinds. kExtensionTotalSize, kExtensionScope, kExtensionRowFlags,
// kExtensionTextEncoding and kExtensionBodyCodec are written and read today;
// the others are given their numbers here so that they stay apart.
enum ExtensionKind {
    kExtensionTotalSize = 1,        // u64: the bytes of every file body, inflated
    kExtensionScope = 2,            // one byte, a PackageScope: where the product is installed
    kExtensionRowFlags = 3,         // one byte per file row, in row order: kRowFlag... bits
    kExtensionConfigHash = 4,       // reserved: the installer keeps those hashes beside the log (install.cfh)
    kExtensionTextEncoding = 5,     // one byte: the encoding of the record's and the text bodies' texts (TextEncoding)
    kExtensionBodyCodec = 6,        // how file bodies are compressed, when not zlib (required)
};
const uint32_t kExtensionTotalSizeLength = 8;
// The text encoding: 0 Windows-1252 (also without the field), 1 UTF-8
// (package/TextCodec.h). zapack writes it, marked required, only for UTF-8,
// so that an installer that reads texts as Windows-1252 refuses the package
// rather than show and install other names.
const uint32_t kExtensionTextEncodingLength = 1;
// The scope byte. A package without it (or without an extension record)
// installs for the machine as the record alone describes it.
enum PackageScope {
    kScopeMachine = 0,      // every user's: HKLM, the common Programs folder, elevated
    kScopeUser = 1,         // the installing user's alone: HKCU, no elevation
    kScopeEither = 2,       // chosen when installing
};
const uint32_t kExtensionScopeLength = 1;
// Row flags: a file several products may install, counted in the system's
// shared-file counts rather than owned (written only when a row has it; rows
// past the field's end have no flags, and bits not known here are passed over).
const uint8_t kRowFlagShared = 0x01;
// A configuration file (manifest mode "config"): installed when absent,
// replaced only while it is byte for byte what the product wrote last, else
// kept and the new version written beside it as NAME.new; removed only when
// unchanged. Its row stores the backup mode, so an installer that knows no
// row flags keeps the user's file as NAME.bak and gives it back on removal.
const uint8_t kRowFlagConfig = 0x02;
// A file installed and never removed (uninstall = false): no CopyFile line,
// and a reinstall still counts it as the product's.
const uint8_t kRowFlagKeepOnRemoval = 0x04;

// The body codec field (kExtensionBodyCodec, marked required), when the file
// bodies are not one zlib stream each:
//   0   1  kBodyCodecSolidLzma or kBodyCodecSolidLzmaContinued
//   1   5  the LZMA properties: lc/lp/pb byte, dictionary size (u32)
//   6   4  the solid block size: the inflated bytes of every block but the last
// The first file row's body then holds the solid stream: kSolidMagic, then per
// block its compressed length (u32) and that many bytes of raw LZMA ending
// with the end marker. Under kBodyCodecSolidLzma each block has a dictionary
// of its own; under kBodyCodecSolidLzmaContinued the blocks share one: each
// block after the first starts with the coder's state reset but with the
// dictionary and the stream position the blocks before it left, so that its
// matches may reach back into them (the dictionary and block sizes are then
// multiples of 16). Inflated and joined,
// the blocks give, per file row in row order, a row header (size u32, MS-DOS
// date and time u16 each) and the file's bytes. Every other file row has an
// empty body. Both kinds of body carry the stamp kPlaceholderDate/Time, the
// oldest there is, so that a reader of the zlib layout alone, which finds
// no zlib stream in them, keeps every file that is there under the update
// modes.
enum BodyCodec { kBodyCodecZlib = 0, kBodyCodecSolidLzma = 1, kBodyCodecSolidLzmaContinued = 2 };
const uint32_t kExtensionBodyCodecLength = 10;
const int kLzmaPropsSize = 5;
// The installer's bounds on what the field states, checked before anything
// is allocated: the dictionary, the literal context bits (lc + lp, which set
// the size of the probability tables) and the block size.
const uint32_t kLzmaDictionaryMin = 4096;
const uint32_t kLzmaDictionaryMax = 64u << 20;
// At lc + lp = 8 the tables are 0x300 << 8 two-byte probabilities: 384 KiB.
const int kLzmaLcLpMax = 8;
const uint32_t kSolidBlockMin = 1u << 20;
const uint32_t kSolidBlockMax = 1u << 30;
const char kSolidMagic[4] = {'O', 'N', 'D', 'S'};
const long kSolidRowHeaderSize = 8;
const uint16_t kPlaceholderDate = (1 << 5) | 1;     // 1 January 1980
const uint16_t kPlaceholderTime = 0;
