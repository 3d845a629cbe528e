// The whole-package check (VerifyPackage), the fast CRC-32 it runs on, and
// where a signed installer's trailer is found. Packages are made with
// zapack's writer in memory; installers are a minimal PE image in front.
#include <gtest/gtest.h>

#include <stdio.h>
#include <string.h>

#include <string>
#include <vector>

#include "package/CheckBlock.h"
#include "package/FieldReader.h"
#include "package/PackageCheck.h"
#include "package/PackageLayout.h"
#include "package/ProjectRecord.h"
#include "tools/zapack/CheckBlockWriter.h"
#include "tools/zapack/PackageWriter.h"
#include "tests/common/ByteStream.h"

namespace {

using testbytes::StreamOf;
using testbytes::PatchU32;

std::string U32(uint32_t v)
{
    std::string b(4, '\0');
    PatchU32(b, 0, v);
    return b;
}

// Readme, licence, two files and the uninstaller; no check block.
std::string Bodies()
{
    zapack::Record r;
    r.product = "Checked";
    r.destination = "C:\\Checked";
    r.readmeFlag = 1;
    r.licenceFlag = 1;
    r.uninstallerFlag = 1;
    r.files = {{1, "%MAINDIR%\\A", 0}, {0, "%MAINDIR%\\DIR", 0}, {1, "%MAINDIR%\\B", 0}};
    zapack::MemorySink sink;
    EXPECT_TRUE(zapack::WriteRecord(sink, r).has_value());
    std::string error;
    EXPECT_TRUE(zapack::WriteStoredBody(sink, zapack::ReadFromString("read me"), error));
    EXPECT_TRUE(zapack::WriteStoredBody(sink, zapack::ReadFromString("licence"), error));
    EXPECT_TRUE(zapack::WriteCompressedBody(sink, zapack::ReadFromString("first file"), 0x5021, 0x1000, 9, error));
    EXPECT_TRUE(zapack::WriteCompressedBody(sink, zapack::ReadFromString(std::string(3000, 'b')), 0x5021, 0x1000, 9,
                                            error));
    EXPECT_TRUE(zapack::WriteStoredBody(sink, zapack::ReadFromString("MZ uninstaller"), error));
    return sink.bytes;
}

std::string WithBlock(const std::string& package, uint32_t padding = 0)
{
    uint8_t block[kCheckBlockMax];
    const uint32_t n = MakeCheckBlock(zapack::BytesCheckCrc(package.data(), package.size()), package.size(), padding,
                                      block);
    return package + std::string(reinterpret_cast<const char*>(block), n);
}

// The bodies, an extension record of these fields, and the check block
// over both: the package as zapack writes it.
std::string WithExtension(const std::string& package, const std::string& fields)
{
    return WithBlock(package + zapack::ExtensionRecordBytes(fields));
}

struct Checked
{
    int located = 0, loaded = 0, sound = 0;
    PackageCheckReport report = {};
    PackageExtension extension = {};
    bool positionKept = false;
};

Checked Check(const std::string& bytes)
{
    Checked c;
    CProjectRecord record;
    record.m_stream.Attach(StreamOf(bytes));
    c.located = record.m_stream.Locate();
    c.loaded = c.located && record.LoadProject();
    if (!c.loaded)
        return c;
    const long before = ftell(record.m_stream.File());
    c.sound = VerifyPackage(record, nullptr, &c.report);
    c.extension = record.m_stream.Extension();
    c.positionKept = ftell(record.m_stream.File()) == before;
    return c;
}

// A PE32 image of 0x400 bytes (headers, one section of 0x200 bytes at 0x200)
// whose data directory 4 names a certificate table, when tableSize is not 0.
std::string Image()
{
    std::string pe(0x400, '\0');
    pe[0] = 'M';
    pe[1] = 'Z';
    PatchU32(pe, 0x3C, 0x40);
    memcpy(&pe[0x40], "PE\0\0", 4);
    pe[0x44 + 2] = 1;                      // one section
    pe[0x44 + 16] = static_cast<char>(224);  // optional header size
    pe[0x58] = 0x0B;                       // PE32
    pe[0x59] = 0x01;
    PatchU32(pe, 0x58 + 92, 16);              // directories
    PatchU32(pe, 0x58 + 224 + 16, 0x200);     // section: raw size
    PatchU32(pe, 0x58 + 224 + 20, 0x200);     // raw data at
    return pe;
}

// image + package + trailer + padding + certificate table, the directory set.
std::string Signed(const std::string& package, size_t padding, uint32_t tableSize = 24)
{
    std::string exe = Image() + package + U32(0x400) + std::string(padding, '\0');
    const size_t table = exe.size();
    exe += std::string(tableSize, 'S');
    PatchU32(exe, 0x58 + 96 + 4 * 8, static_cast<uint32_t>(table));
    PatchU32(exe, 0x58 + 96 + 4 * 8 + 4, tableSize);
    return exe;
}

TEST(FastCrc, AgreesWithTheByteWiseCrcAtEveryLengthAndAlignment)
{
    std::string bytes;
    for (int i = 0; i < 4096 + 16; ++i)
        bytes += static_cast<char>((i * 131 + (i >> 3)) & 0xFF);
    for (size_t from = 0; from < 8; ++from)
        for (size_t n : {0u, 1u, 7u, 8u, 9u, 15u, 16u, 17u, 63u, 64u, 65u, 1000u, 4096u})
            for (uint32_t start : {0u, 0xFFFFFFFFu, 0x6A09E667u})
                EXPECT_EQ(BufferCrc32(bytes.data() + from, static_cast<int32_t>(n), start),
                          FastBufferCrc32(bytes.data() + from, n, start)) << from << " " << n;
    // The block's CRC is the standard one.
    EXPECT_EQ(0xCBF43926u, zapack::BytesCheckCrc("123456789", 9));
}

TEST(PackageCheck, SoundPackagesWithAndWithoutTheBlock)
{
    const std::string bodies = Bodies();
    const std::string total = zapack::TotalSizeFieldBytes(0x123456789ull);
    // A field of a kind to come: skipped by its length.
    const std::string later = zapack::ExtensionFieldBytes(40, 0, "later");
    const struct { const char* name; std::string bytes; int block; int extension; } cases[] = {
        {"no block", bodies, 0, 0},
        {"block", WithBlock(bodies), 1, 0},
        {"block padded by 7", WithBlock(bodies, 7), 1, 0},
        {"installer", Image() + WithBlock(bodies) + U32(0x400), 1, 0},
        {"installer without block", Image() + bodies + U32(0x400), 0, 0},
        {"signed", Signed(WithBlock(bodies), 0), 1, 0},
        {"extension and block", WithExtension(bodies, total), 1, 1},
        {"extension without fields", WithExtension(bodies, ""), 1, 1},
        {"extension, a later field and the total", WithExtension(bodies, later + total), 1, 1},
        {"extension, an empty later field", WithExtension(bodies, zapack::ExtensionFieldBytes(7, 0x8000, "")), 1, 1},
        {"installer with extension", Image() + WithExtension(bodies, total) + U32(0x400), 1, 1},
        {"signed with extension", Signed(WithExtension(bodies, total), 0), 1, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Checked r = Check(c.bytes);
        ASSERT_EQ(1, r.loaded);
        EXPECT_EQ(1, r.sound) << (r.report.why ? r.report.why : "");
        EXPECT_EQ(c.block, r.report.blockFound);
        EXPECT_EQ(c.extension, r.extension.found);
        EXPECT_EQ(c.extension ? r.report.blockAt - static_cast<long>(r.report.extensionLength) : -1L,
                  r.report.extensionAt);
        EXPECT_TRUE(r.positionKept);
        EXPECT_EQ(nullptr, r.report.why);
    }
}

// The total size of the files, read from the extension record for the
// checks to come (disk space); a package without it says nothing.
TEST(PackageCheck, TheExtensionRecordGivesTheFilesTotalSize)
{
    const std::string bodies = Bodies();
    Checked r = Check(WithExtension(bodies, zapack::TotalSizeFieldBytes(0x100000003ull)));
    ASSERT_EQ(1, r.sound);
    EXPECT_EQ(1, r.extension.hasTotalSize);
    EXPECT_EQ(0x100000003ull, r.extension.totalSize);
    r = Check(WithExtension(bodies, zapack::ExtensionFieldBytes(9, 0, "12345678")));
    ASSERT_EQ(1, r.sound);
    EXPECT_EQ(0, r.extension.hasTotalSize);
    r = Check(WithBlock(bodies));
    ASSERT_EQ(1, r.sound);
    EXPECT_EQ(0, r.extension.found);
    EXPECT_EQ(0, r.extension.hasTotalSize);
}

// Every single byte behind the record, flipped one at a time, and every cut
// behind the record: all refused, but for the cut that takes exactly the
// block away (what is left is a whole package without one).
TEST(PackageCheck, EveryFlippedByteAndEveryCutBehindTheRecordIsFound)
{
    const std::string bodies = Bodies();
    // With the check block alone, and with an extension record in front of it.
    for (const std::string& package : {WithBlock(bodies), WithExtension(bodies, zapack::TotalSizeFieldBytes(3010))}) {
        SCOPED_TRACE(package.size());
        CProjectRecord record;
        record.m_stream.Attach(StreamOf(package));
        ASSERT_EQ(1, record.LoadProject());
        const size_t firstBody = static_cast<size_t>(record.m_stream.FirstBody());
        for (size_t at = firstBody; at < package.size(); ++at) {
            for (int bits : {0x01, 0x80}) {
                std::string b = package;
                b[at] = static_cast<char>(b[at] ^ bits);
                const Checked r = Check(b);
                ASSERT_EQ(1, r.loaded);
                EXPECT_EQ(0, r.sound) << "byte " << at << " ^ " << bits;
                EXPECT_TRUE(r.positionKept);
                EXPECT_GE(r.report.damageAt, static_cast<long>(firstBody)) << at;
            }
        }
        // Only the cut that takes away everything behind the last body leaves
        // a whole package.
        for (size_t n = firstBody; n < package.size(); ++n) {
            const Checked r = Check(package.substr(0, n));
            ASSERT_EQ(1, r.loaded);
            EXPECT_EQ(n == bodies.size() ? 1 : 0, r.sound) << "cut at " << n;
        }
        // The same in an installer, signed or not: the trailer is found and the
        // bytes before it are checked.
        for (size_t padding : {0u, 3u}) {
            std::string exe = Signed(package, padding);
            exe[0x400 + firstBody + 9] ^= 0x04;
            const Checked r = Check(exe);
            ASSERT_EQ(1, r.loaded) << padding;
            EXPECT_EQ(0, r.sound) << padding;
        }
    }
}

TEST(PackageCheck, BlocksOfTheWrongShape)
{
    const std::string bodies = Bodies();
    const std::string good = WithBlock(bodies);
    const std::string total = zapack::TotalSizeFieldBytes(3010);
    // An extension record whose stated length is off by `by`.
    auto extension = [&](int by, const std::string& fields) {
        std::string e = zapack::ExtensionRecordBytes(fields);
        PatchU32(e, 8, static_cast<uint32_t>(static_cast<int>(e.size()) + by));
        return WithBlock(bodies + e);
    };
    const size_t at = bodies.size();
    auto patched = [&](size_t offset, uint32_t v) {
        std::string b = good;
        PatchU32(b, at + offset, v);
        return b;
    };
    const struct { const char* name; std::string bytes; const char* why; } cases[] = {
        {"length field 36 of 32", patched(8, 36), "the bytes behind the last body are not a check block"},
        {"covered one short", patched(16, static_cast<uint32_t>(at - 1)),
         "the check block covers another length than the package's"},
        {"block of 40 bytes", bodies + good.substr(at, 24) + std::string(8, '\0') + U32(40) + "ONDX",
         "the bytes behind the last body are not a check block"},
        {"two blocks", good + good.substr(at), "the bytes behind the last body are not a check block"},
        {"padding not zero", [&] { std::string b = WithBlock(bodies, 4); b[at + 25] = 1; return b; }(),
         "the bytes behind the last body are not a check block"},
        {"CRC off by one", patched(12, zapack::BytesCheckCrc(bodies.data(), bodies.size()) + 1),
         "the package's CRC-32 differs from the check block's"},
        {"last body swallows the block", [&] {
             std::string b = good;
             const size_t u = bodies.size() - 4 - strlen("MZ uninstaller");
             PatchU32(b, u, static_cast<uint32_t>(strlen("MZ uninstaller") + kCheckBlockMin));
             return b;
         }(), "the last body runs into the check block"},
        // Extension records that lie: the check block over them is right,
        // so only reading them finds the damage.
        {"extension: magic wrong", [&] {
             std::string e = zapack::ExtensionRecordBytes(total);
             e[6] = 'X';
             return WithBlock(bodies + e);
         }(), "the bytes behind the last body are not a check block"},
        {"extension: version 2", [&] {
             std::string e = zapack::ExtensionRecordBytes(total);
             e[7] = 2;
             return WithBlock(bodies + e);
         }(), "the bytes behind the last body are not a check block"},
        {"extension: length one short", extension(-1, total), "the extension record is damaged"},
        {"extension: length one long", extension(1, total), "the extension record is damaged"},
        {"extension: length 0", extension(-32, total), "the extension record is damaged"},
        {"extension: header cut short", WithBlock(bodies + zapack::ExtensionRecordBytes("").substr(0, 12)),
         "the bytes behind the last body are not a check block"},
        {"extension: a field's length past the record", WithExtension(bodies, [&] {
             std::string f = total;
             PatchU32(f, 4, 9);
             return f;
         }()), "the extension record is damaged"},
        {"extension: a field's length of 4 GiB", WithExtension(bodies, [&] {
             std::string f = zapack::ExtensionFieldBytes(40, 0, "x");
             PatchU32(f, 4, 0xFFFFFFFFu);
             return f;
         }()), "the extension record is damaged"},
        {"extension: half a field header", WithExtension(bodies, total.substr(0, 5)), "the extension record is damaged"},
        {"extension: total size of 4 bytes", WithExtension(bodies, zapack::ExtensionFieldBytes(1, 0, "1234")),
         "the extension record is damaged"},
        {"extension: an unknown field marked required",
         WithExtension(bodies, zapack::ExtensionFieldBytes(40, kExtensionFieldRequired, "codec")),
         "the extension record is damaged"},
        {"extension without a check block", bodies + zapack::ExtensionRecordBytes(total),
         "the bytes behind the last body are not a check block"},
    };
    for (const auto& c : cases) {
        const Checked r = Check(c.bytes);
        ASSERT_EQ(1, r.loaded) << c.name;
        EXPECT_EQ(0, r.sound) << c.name;
        EXPECT_STREQ(c.why, r.report.why) << c.name;
    }
}

// The trailer of a signed installer lies before the certificate table and
// the zero padding a signing tool adds; a trailer whose top bytes are zero
// is not mistaken for padding. Broken headers leave the trailer at the end.
TEST(SignedInstaller, TrailerIsFoundBeforeTheCertificateTable)
{
    const std::string package = WithBlock(Bodies());
    for (size_t padding = 0; padding <= 7; ++padding) {
        CProjectRecord record;
        record.m_stream.Attach(StreamOf(Signed(package, padding)));
        ASSERT_EQ(1, record.m_stream.Locate()) << padding;
        EXPECT_EQ(0x400, ftell(record.m_stream.File())) << padding;
        EXPECT_EQ(0x400 + static_cast<long>(package.size()), record.m_stream.DataEnd()) << padding;
        EXPECT_EQ(1, record.LoadProject());
        EXPECT_EQ(1, VerifyPackage(record, nullptr, nullptr)) << padding;
    }

    auto located = [](const std::string& exe) {
        CProjectRecord record;
        record.m_stream.Attach(StreamOf(exe));
        return record.m_stream.Locate() && record.LoadProject() && VerifyPackage(record, nullptr, nullptr);
    };
    const std::string good = Signed(package, 0);
    auto with = [&](size_t at, uint32_t v) {
        std::string b = good;
        PatchU32(b, at, v);
        return b;
    };
    // Header offsets beyond the file, tables that do not end it, other magic.
    EXPECT_FALSE(located(with(0x3C, 0xFFFFFFF0u)));
    EXPECT_FALSE(located(with(0x3C, static_cast<uint32_t>(good.size()))));
    EXPECT_FALSE(located(with(0x58 + 96 + 4 * 8 + 4, 23)));
    EXPECT_FALSE(located(with(0x58 + 96 + 4 * 8, 0xFFFFFFF0u)));
    EXPECT_FALSE(located(with(0x58, 0x10C)));
    EXPECT_FALSE(located(with(0x58 + 92, 4)));
    // No certificate table: the trailer is the file's last four bytes, as ever.
    EXPECT_TRUE(located(Image() + package + U32(0x400)));
    // A table too small to be one.
    EXPECT_FALSE(located(Signed(package, 0, 4)));
}

}  // namespace
