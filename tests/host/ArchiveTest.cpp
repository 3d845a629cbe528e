// CArchive: byte images of every stored kind, loading them back, and loading
// from streams that end too early or carry wild counts.
#include <gtest/gtest.h>

#include <stdio.h>
#include <string>
#include <vector>

#include "framework/Archive.h"

namespace {

typedef std::vector<unsigned char> Bytes;

Bytes Image(std::initializer_list<int> bytes)
{
    Bytes b;
    for (int x : bytes)
        b.push_back((unsigned char)x);
    return b;
}

// A stream over a temporary file.
class Stream
{
public:
    // m_stream is declared before m_file and so is initialised first; m_file then gets a stream
    // that is already open.
    Stream() : m_stream(tmpfile()), m_file(m_stream) {}
    explicit Stream(const Bytes& bytes) : Stream()
    {
        if (!bytes.empty())
            fwrite(bytes.data(), 1, bytes.size(), m_stream);
        rewind(m_stream);
    }
    ~Stream()
    {
        if (m_stream)
            fclose(m_stream);
    }
    CFile* File() { return &m_file; }
    // Reads the whole file from its start and leaves the position at the end. The flush pushes out
    // what stdio still buffers before the file is read back.
    Bytes Contents()
    {
        fflush(m_stream);
        rewind(m_stream);
        Bytes b;
        // An int, so that a stored 0xFF byte is not taken for EOF.
        int c;
        while ((c = fgetc(m_stream)) != EOF)
            b.push_back((unsigned char)c);
        return b;
    }

private:
    FILE* m_stream;
    CFile m_file;
};

// Returns the bytes that store writes through a storing archive. They are read while ar is still
// open, so the operators must have handed their bytes to the stream by the time store returns;
// ar.Close() would close the stream that Contents() still needs.
template <class F>
Bytes Stored(F store)
{
    Stream s;
    CArchive ar(s.File(), CArchive::store);
    store(ar);
    return s.Contents();
}

Bytes Counted(const std::string& text, Bytes head)
{
    head.insert(head.end(), text.begin(), text.end());
    return head;
}

}  // namespace

TEST(Archive, ModeAndStream)
{
    Stream s;
    CArchive loading(s.File(), CArchive::load, 0, nullptr);
    EXPECT_EQ(1, loading.IsLoading());
    EXPECT_EQ(0, loading.IsStoring());
    // 0 although the stream holds no bytes.
    EXPECT_EQ(0, loading.IsBufferEmpty());
    EXPECT_EQ(s.File(), loading.GetFile());
    CArchive storing(s.File(), CArchive::store);
    EXPECT_EQ(0, storing.IsLoading());
    EXPECT_EQ(1, storing.IsStoring());

    // The operators do not look at the mode.
    loading << (unsigned char)0x5A;
    EXPECT_EQ(Image({0x5A}), s.Contents());
}

TEST(Archive, NumbersAreLittleEndian)
{
    EXPECT_EQ(Image({0xAB}), Stored([](CArchive& ar) { ar << (unsigned char)0xAB; }));
    EXPECT_EQ(Image({0x34, 0x12}), Stored([](CArchive& ar) { ar << (unsigned short)0x1234; }));
    EXPECT_EQ(Image({0xFE, 0xFF, 0xFF, 0xFF}), Stored([](CArchive& ar) { ar << -2; }));
    // A long takes four bytes in the stream even where the host's long has eight, so the image
    // does not depend on the platform.
    EXPECT_EQ(Image({0x04, 0x03, 0x02, 0x01}), Stored([](CArchive& ar) { ar << 0x01020304L; }));
    EXPECT_EQ(Image({0xFB, 0xFF, 0xFF, 0xFF}), Stored([](CArchive& ar) { ar << -5L; }));
    EXPECT_EQ(Image({0xFF, 0xFF, 0xFF, 0xFF}), Stored([](CArchive& ar) { ar << 0xFFFFFFFFUL; }));
    EXPECT_EQ(Image({0x78, 0x56, 0x34, 0x12}), Stored([](CArchive& ar) { ar << 0x12345678u; }));
    // 1.0f has the bit pattern 0x3F800000, and 1.0 in the next check 0x3FF0000000000000; both go
    // out lowest byte first.
    EXPECT_EQ(Image({0x00, 0x00, 0x80, 0x3F}), Stored([](CArchive& ar) { ar << 1.0f; }));
    EXPECT_EQ(Image({0, 0, 0, 0, 0, 0, 0xF0, 0x3F}), Stored([](CArchive& ar) { ar << 1.0; }));
    EXPECT_EQ(Image({0x18, 0x2D, 0x44, 0x54, 0xFB, 0x21, 0x09, 0x40}),
              Stored([](CArchive& ar) { ar << 3.141592653589793; }));
}

TEST(Archive, NumbersLoadBack)
{
    Bytes image = Stored([](CArchive& ar) {
        ar << (unsigned char)200 << (unsigned short)65000 << -123456 << -5L << 0xFFFFFFF0UL
           << 4000000000u << 0.25f << -1e300;
    });
    EXPECT_EQ(1u + 2 + 4 + 4 + 4 + 4 + 4 + 8, image.size());
    Stream s(image);
    CArchive ar(s.File(), CArchive::load);
    unsigned char c = 0;
    unsigned short h = 0;
    int i = 0;
    long l = 0;
    unsigned long ul = 0;
    unsigned int u = 0;
    float f = 0;
    double d = 0;
    // The stream carries no type tags, so the targets must follow the order and types of the
    // stores above.
    ar >> c >> h >> i >> l >> ul >> u >> f >> d;
    EXPECT_EQ(200, c);
    EXPECT_EQ(65000, h);
    EXPECT_EQ(-123456, i);
    EXPECT_EQ(-5L, l);                      // sign-extended where long is wider
    // Widened without a sign: sign extension would give 0xFFFFFFFFFFFFFFF0 where long has eight
    // bytes.
    EXPECT_EQ(0xFFFFFFF0UL, ul);
    EXPECT_EQ(4000000000u, u);
    EXPECT_EQ(0.25f, f);
    EXPECT_EQ(-1e300, d);

    // Past the end the missing bytes read as zero.
    i = 77;
    ar >> i;
    EXPECT_EQ(0, i);
}

TEST(Archive, CountedTexts)
{
    // Lengths up to 254 take one count byte. From 255 on, 0xFF announces a 16-bit count, low byte
    // first: 300 is 0x012C, stored as FF 2C 01. Length 255 already needs the long form, since 0xFF
    // in the first byte is the marker.
    struct { std::string text; Bytes head; } cases[] = {
        {"", Image({0x00})},
        {"a", Image({0x01})},
        {std::string(254, 'x'), Image({0xFE})},
        {std::string(255, 'y'), Image({0xFF, 0xFF, 0x00})},
        {std::string(300, 'z'), Image({0xFF, 0x2C, 0x01})},
        {std::string(65535, 'w'), Image({0xFF, 0xFF, 0xFF})},
    };
    for (auto& c : cases) {
        CString text(c.text.c_str());
        Bytes image = Stored([&](CArchive& ar) { ar << text; });
        EXPECT_EQ(Counted(c.text, c.head), image) << c.text.size();

        Stream s(image);
        CArchive ar(s.File(), CArchive::load);
        CString loaded("previous text");
        ar >> loaded;
        EXPECT_EQ(c.text, std::string((char*)loaded)) << c.text.size();
        EXPECT_EQ((int)c.text.size(), loaded.GetLength());
        unsigned char after = 0x55;
        EXPECT_EQ(0, ar.Read(&after, 1));   // consumed exactly
    }
}

TEST(Archive, OverlongTextIsStoredCutToTheCount)
{
    // 70000 bytes do not fit the 16-bit count: the stream stays readable.
    CString text(std::string(70000, 'q').c_str());
    // The byte after the text is a marker: a reader that follows the count of 65535 must land on
    // it. The last 4465 bytes of the text are dropped.
    Bytes image = Stored([&](CArchive& ar) { ar << text << (unsigned char)0x42; });
    ASSERT_EQ(3u + 65535 + 1, image.size());
    EXPECT_EQ(Image({0xFF, 0xFF, 0xFF}), Bytes(image.begin(), image.begin() + 3));
    EXPECT_EQ(0x42, image.back());
}

TEST(Archive, ShortTextsStayValid)
{
    // In order: no count at all, the 0xFF marker without its 16-bit count, half of that count, 5
    // announced with two bytes there, 300 announced with ten there. What did arrive is kept, and
    // the length is the real one, not the announced one.
    struct { Bytes image; std::string expected; } cases[] = {
        {Image({}), ""},
        {Image({0xFF}), ""},
        {Image({0xFF, 0x2C}), ""},
        {Image({0x05, 'a', 'b'}), "ab"},
        {Counted(std::string(10, 'k'), Image({0xFF, 0x2C, 0x01})), std::string(10, 'k')},
    };
    for (auto& c : cases) {
        Stream s(c.image);
        CArchive ar(s.File(), CArchive::load);
        CString text("previous");
        ar >> text;
        EXPECT_EQ(c.expected, std::string((char*)text)) << c.image.size();
        EXPECT_EQ((int)c.expected.size(), text.GetLength());
        text += "!";                        // still a sound string
        EXPECT_EQ(c.expected + "!", std::string((char*)text));
    }
}

TEST(Archive, StringLists)
{
    CStringArray list;
    list.Add("a");
    list.Add("bc");
    // A 32-bit element count comes first, then each text in its own counted form: 01 'a', 02 'b'
    // 'c'.
    Bytes image = Stored([&](CArchive& ar) { ar << list; });
    EXPECT_EQ(Image({0x02, 0x00, 0x00, 0x00, 0x01, 0x61, 0x02, 0x62, 0x63}), image);

    EXPECT_EQ(Image({0, 0, 0, 0}), Stored([](CArchive& ar) { CStringArray none; ar << none; }));

    // Loading replaces what the list held.
    CStringArray loaded;
    loaded.Add("x");
    loaded.Add("y");
    loaded.Add("z");
    Stream s(image);
    CArchive ar(s.File(), CArchive::load);
    ar >> loaded;
    ASSERT_EQ(2, loaded.GetSize());
    EXPECT_STREQ("a", (char*)loaded[0]);
    EXPECT_STREQ("bc", (char*)loaded[1]);
}

TEST(Archive, ListCountsFromTheStreamAreNotTrusted)
{
    // The first count is 0x3B9ACA00, one billion. In the third case the second text announces 4
    // bytes and has two: the cut text is kept, and the third element, which has no bytes at all,
    // is not added. The last count is itself cut short and no text follows.
    struct { Bytes image; std::vector<std::string> expected; } cases[] = {
        // a huge count with two texts behind it: the two, then the end
        {Image({0x00, 0xCA, 0x9A, 0x3B, 0x01, 'a', 0x01, 'b'}), {"a", "b"}},
        {Image({0xFF, 0xFF, 0xFF, 0xFF, 0x01, 'a'}), {}},           // negative
        {Image({0x03, 0x00, 0x00, 0x00, 0x01, 'a', 0x04, 'b', 'c'}), {"a", "bc"}},
        {Image({0x02, 0x00}), {}},
    };
    for (auto& c : cases) {
        Stream s(c.image);
        CArchive ar(s.File(), CArchive::load);
        CStringArray list;
        // Must be gone in every case, also when the count is negative or incomplete.
        list.Add("old");
        ar >> list;
        ASSERT_EQ((int)c.expected.size(), list.GetSize()) << c.image.size();
        for (size_t i = 0; i < c.expected.size(); i++)
            EXPECT_EQ(c.expected[i], std::string((char*)list[(int)i]));
    }
}

TEST(Archive, PointsSizesAndRectangles)
{
    VEK_POINT point;
    point.x = 1;
    point.y = -1;
    VEK_SIZE size;
    size.cx = 0x100;
    size.cy = 2;
    VEK_RECT rect;
    rect.left = 10;
    rect.top = 20;
    rect.right = 110;
    rect.bottom = 70;
    // Each member takes four bytes, 32 in all. The -1 checks the sign, and 0x100 sets a bit in the
    // second byte, which pins the byte order.
    Bytes image = Stored([&](CArchive& ar) { ar << point << size << rect; });
    EXPECT_EQ(Image({1, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF,
                     0, 1, 0, 0, 2, 0, 0, 0,
                     10, 0, 0, 0, 20, 0, 0, 0, 110, 0, 0, 0, 70, 0, 0, 0}),
              image);

    Stream s(image);
    CArchive ar(s.File(), CArchive::load);
    VEK_POINT p2 = {0, 0};
    VEK_SIZE s2 = {0, 0};
    VEK_RECT r2 = {0, 0, 0, 0};
    ar >> p2 >> s2 >> r2;
    EXPECT_EQ(1, (int)p2.x);
    EXPECT_EQ(-1, (int)p2.y);
    EXPECT_EQ(0x100, (int)s2.cx);
    EXPECT_EQ(2, (int)s2.cy);
    EXPECT_EQ(10, (int)r2.left);
    EXPECT_EQ(20, (int)r2.top);
    EXPECT_EQ(110, (int)r2.right);
    EXPECT_EQ(70, (int)r2.bottom);
}

TEST(Archive, CloseClosesTheStream)
{
    std::string name = std::string(testing::TempDir()) + "vek_archive_close.bin";
    {
        CFile file(name.c_str(), "wb");
        ASSERT_EQ(1, file.IsOpen());
        CArchive ar(&file, CArchive::store);
        ar << 7;
        // Closes the CFile that the caller passed in, not only the archive.
        ar.Close();
        EXPECT_EQ(0, file.IsOpen());
    }
    CFile file(name.c_str(), "rb");
    ASSERT_EQ(1, file.IsOpen());
    unsigned char bytes[8];
    // Asks for more than was written: the return of 4 shows that the int took four bytes and
    // nothing followed.
    EXPECT_EQ(4, file.Read(bytes, 8));
    EXPECT_EQ(7, bytes[0]);
    file.Close();
    remove(name.c_str());
}
