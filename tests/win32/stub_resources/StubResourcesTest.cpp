// The dialog templates of stub.exe, item by item, as the wizard and the
// progress dialog need them; the picture strip's format; the icon.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Opens the executable named by STUB_EXE as a data file and compares its dialog, bitmap and icon
// resources with values written out here. For dialogs, the fixture finds the raw bytes, a
// bounds-checked cursor turns them into a Template, and the test compares that field by field with
// a table of expected templates. The bitmap is decoded by a strict local RLE decoder and then
// again through the system, and the two results must agree pixel by pixel. The tests share one
// module handle, opened before the first and closed after the last, so each asserts that it is not
// null before use.
struct Item
{
    DWORD style;
    int x, y, cx, cy;
    int id;
    std::string cls;
    std::string text;
};

// One decoded dialog template, with positions and sizes in dialog units as stored. Without
// DS_SETFONT the point size is 0 and the face stays empty.
struct Template
{
    DWORD style;
    DWORD exStyle;
    int x, y, cx, cy;
    std::string caption;
    int pointSize;
    std::string face;
    std::vector<Item> items;
};

// Forward cursor over a block of little-endian 16-bit words. It borrows the bytes, so the module
// that holds them must stay loaded while it reads. Failure is sticky: once a read would pass the
// end, ok() stays false, so a caller can read many fields and check once.
class Reader
{
public:
    Reader(const BYTE* data, DWORD size) : m_data(data), m_size(size) {}
    bool ok() const { return m_ok; }
    WORD Word()
    {
        // A failed read returns 0 and leaves the position alone. The 0 also serves as a string
        // terminator, so a truncated string ends instead of looping.
        if (m_at + 2 > m_size) { m_ok = false; return 0; }
        // The low byte comes first: bytes 34 12 give 0x1234.
        WORD w = (WORD)(m_data[m_at] | m_data[m_at + 1] << 8);
        m_at += 2;
        return w;
    }
    // The low word is read in its own statement because two Word() calls in one expression would
    // have no fixed order.
    DWORD Dword() { DWORD lo = Word(); return lo | (DWORD)Word() << 16; }
    // Coordinates are signed: the word 0xFFFF must come out as -1, the x expected of template
    // 1009.
    short Short() { return (short)Word(); }
    // A string or ordinal field; an ordinal of a predefined class gives its name.
    std::string NameOrOrdinal(bool isClass)
    {
        // The first word decides the form: 0xFFFF announces an ordinal in the next word, 0 is an
        // empty field, and anything else is already the first character of a zero-terminated
        // UTF-16 string.
        WORD first = Word();
        if (first == 0xFFFF)
        {
            WORD ordinal = Word();
            if (isClass)
            {
                switch (ordinal)
                {
                case 0x80: return "Button";
                case 0x81: return "Edit";
                case 0x82: return "Static";
                }
            }
            // Ordinals without a name here stay visible in a failure message: class 0x83 becomes
            // "#131".
            return "#" + std::to_string(ordinal);
        }
        // Each character is cut to its low byte, which is enough for the plain ASCII texts
        // expected here.
        std::string s;
        for (WORD c = first; c != 0 && m_ok; c = Word())
            s += (char)c;
        return s;
    }
    // Rounds the offset up to a multiple of 4, counted from the start of the resource: 26 becomes
    // 28, and 28 stays 28.
    void AlignDword() { m_at = (m_at + 3) & ~3u; }

private:
    const BYTE* m_data;
    DWORD m_size;
    DWORD m_at = 0;
    bool m_ok = true;
};

class StubResources : public testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        // As a data file the executable is mapped without running its code, and the handle serves
        // for resource lookups. A failure leaves null here, which the tests report themselves.
        s_module = LoadLibraryExA(STUB_EXE, nullptr, LOAD_LIBRARY_AS_DATAFILE);
    }
    static void TearDownTestSuite()
    {
        if (s_module)
            FreeLibrary(s_module);
    }

    // Hands out a pointer into the mapped module, not a copy: the caller frees nothing and must
    // not use it after FreeLibrary. If the resource is not found, the outputs are left unset, so
    // check the result first.
    static bool Resource(int id, LPCSTR type, const BYTE** data, DWORD* size)
    {
        HRSRC found = FindResourceA(s_module, MAKEINTRESOURCEA(id), type);
        if (!found)
            return false;
        HGLOBAL loaded = LoadResource(s_module, found);
        *data = static_cast<const BYTE*>(LockResource(loaded));
        *size = SizeofResource(s_module, found);
        return *data != nullptr;
    }

    // Reads the classic DLGTEMPLATE layout, not DLGTEMPLATEEX. The reads must keep their storage
    // order, since even an ignored field moves the cursor. Items are appended without clearing the
    // vector, so pass a fresh Template.
    static bool ReadTemplate(int id, Template* t)
    {
        const BYTE* data;
        DWORD size;
        if (!Resource(id, RT_DIALOG, &data, &size))
            return false;
        Reader r(data, size);
        t->style = r.Dword();
        t->exStyle = r.Dword();
        int count = r.Word();
        t->x = r.Short(); t->y = r.Short(); t->cx = r.Short(); t->cy = r.Short();
        r.NameOrOrdinal(false);     // menu
        r.NameOrOrdinal(false);     // class
        t->caption = r.NameOrOrdinal(false);
        t->pointSize = 0;
        // The font fields are present only with this style bit. Reading them without it would
        // consume the start of the first item.
        if (t->style & DS_SETFONT)
        {
            t->pointSize = r.Word();
            t->face = r.NameOrOrdinal(false);
        }
        // Stops at the first item that runs past the data, so a wrong count cannot keep the loop
        // going. That last partial item is still appended, but the function then returns false.
        for (int i = 0; i < count && r.ok(); i++)
        {
            // Item headers start on a DWORD boundary, while the strings before them may end on any
            // word boundary.
            r.AlignDword();
            Item item;
            item.style = r.Dword();
            r.Dword();              // extended style
            item.x = r.Short(); item.y = r.Short(); item.cx = r.Short(); item.cy = r.Short();
            item.id = r.Word();
            item.cls = r.NameOrOrdinal(true);
            item.text = r.NameOrOrdinal(false);
            WORD extra = r.Word();
            for (WORD b = 0; b < extra; b += 2)
                r.Word();
            t->items.push_back(item);
        }
        return r.ok();
    }

    static HMODULE s_module;
};

HMODULE StubResources::s_module = nullptr;

// These masks are compared for equality, so a single extra or absent bit fails the test. For
// example, kText is 0x50000000, because SS_LEFT is 0, and kButton is 0x50010000 with the tab stop
// added.
const DWORD kChild = WS_CHILD | WS_VISIBLE;
const DWORD kText = SS_LEFT | kChild;
const DWORD kGrayLine = SS_GRAYFRAME | kChild;
const DWORD kButton = BS_PUSHBUTTON | WS_TABSTOP | kChild;
const DWORD kLineEdit = ES_LEFT | ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP | kChild;
const DWORD kViewer = ES_LEFT | ES_MULTILINE | WS_VSCROLL | WS_BORDER | WS_TABSTOP | kChild;
const DWORD kFrameStyle = WS_VISIBLE | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME | DS_SETFONT | DS_3DLOOK;
// No WS_VISIBLE here: a page stays hidden until the program shows it.
const DWORD kPageStyle = WS_CHILD | DS_SETFONT | DS_3DLOOK;

// There is no field for the extended style because the test requires 0 for every template.
struct Expected
{
    int id;
    DWORD style;
    int x, y, cx, cy;
    std::string caption;
    int pointSize;
    std::string face;
    std::vector<Item> items;
};

// Title and the line under it, as every page has them.
std::vector<Item> Page(const char* title, int titleY, std::vector<Item> rest)
{
    std::vector<Item> items = {
        { kText, 5, titleY, 193, 20, 202, "Static", title },
        { kGrayLine, 0, 22, 206, 1, 203, "Static", "" },
    };
    // The shared controls go first because the test compares items by index, in stored order.
    items.insert(items.end(), rest.begin(), rest.end());
    return items;
}

// Texts such as %PRODUCT% are expected literally, since the resource holds the unreplaced
// placeholder. The order of the controls matters too: in a dialog template it sets the tab order.
std::vector<Expected> ExpectedTemplates()
{
    return {
        { 1001, kFrameStyle, 0, 0, 303, 203, "%PRODUCT% Installation", 8, "MS Sans Serif", {
            { kButton, 151, 184, 45, 15, 101, "Button", "< &Back" },
            { kButton, 198, 184, 45, 15, 102, "Button", "&Next >" },
            { kButton, 248, 184, 45, 15, 2, "Button", "&Cancel" },
            { kGrayLine, 3, 178, 296, 1, 202, "Static", "" },
        } },
        { 1002, kPageStyle, 20, 40, 206, 166, "", 8, "Helv", Page("Welcome !", 2, {
            { kText, 5, 33, 193, 18, 204, "Static", "This installation program will install %PRODUCT%" },
            { kText, 5, 54, 193, 31, 205, "Static",
              "Press the Next button to start the installation. You can press the Cancel button now "
              "if you don't want to install %PRODUCT% at this time." },
            { kText, 5, 122, 188, 8, 206, "Static", "%PRODUCT% %VERSION%" },
            { kText, 5, 131, 188, 8, 207, "Static", "%COMPANY%" },
            { kText, 5, 140, 188, 8, 208, "Static", "%COPYRIGHT%" },
        }) },
        { 1003, kPageStyle, 20, 40, 206, 166, "", 8, "Helv", Page("Password", 2, {
            { kText, 5, 36, 193, 23, 204, "Static",
              "This application has been password protected. Please provide the password. "
              "Passwords are case sensitive." },
            { kText, 5, 66, 36, 8, 205, "Static", "Password:" },
            // What is typed as the password is shown masked.
            { kLineEdit | ES_PASSWORD, 46, 64, 153, 12, 240, "Edit", "" },
        }) },
        { 1004, kPageStyle, 20, 40, 206, 166, "", 8, "Helv", Page("Readme", 2, {
            { kViewer, 5, 28, 197, 134, 238, "Edit", "" },
        }) },
        { 1005, kPageStyle, 20, 40, 206, 166, "", 8, "Helv", Page("License Agreement", 2, {
            { kViewer, 5, 29, 193, 120, 238, "Edit", "" },
            { BS_AUTOCHECKBOX | WS_TABSTOP | kChild, 6, 153, 178, 10, 239, "Button", "Accept license conditions" },
        }) },
        { 1006, kPageStyle, 20, 40, 206, 166, "", 8, "Helv", Page("Select Destination Directory", 1, {
            { kText, 5, 38, 193, 22, 204, "Static",
              "Please select the directory where %PRODUCT% files are to be installed." },
            { BS_GROUPBOX | kChild, 5, 58, 193, 26, 205, "Button", "" },
            { kLineEdit, 12, 67, 179, 12, 221, "Edit", "" },
            // The choice of scope, hidden but for a package of either scope.
            { BS_AUTORADIOBUTTON | WS_GROUP | WS_TABSTOP | WS_CHILD, 6, 94, 186, 10, 222, "Button", "Install for all users" },
            { BS_AUTORADIOBUTTON | WS_CHILD, 6, 106, 186, 10, 223, "Button", "Install just for me" },
        }) },
        { 1007, kPageStyle, 20, 40, 206, 166, "", 8, "Helv", Page("Ready to Install", 2, {
            { kText, 5, 34, 193, 30, 204, "Static", "You are now ready to install %PRODUCT%." },
            { kText, 5, 77, 193, 26, 205, "Static",
              "Press the Next button to begin the installation or the Back button to reenter the "
              "installation information." },
        }) },
        { 1008, kPageStyle, 20, 40, 206, 166, "", 8, "Helv", Page("Installation Completed !", 2, {
            { kText, 5, 33, 193, 36, 204, "Static", "%PRODUCT% %VERSION% has been successfully installed." },
            { kText, 5, 83, 193, 22, 205, "Static", "Press the Finish button to exit this installation." },
            { kText, 5, 108, 193, 56, 209, "Static", "" },
        }) },
        { 1009, kFrameStyle, -1, 0, 213, 55, "Installing", 8, "MS Sans Serif", {
            { kText, 9, 8, 189, 8, 217, "Static", "Text" },
            // A path too long for the line loses its middle to an ellipsis.
            { kText | SS_PATHELLIPSIS, 9, 18, 189, 8, 218, "Static", "Text" },
            { SS_BLACKFRAME | kChild, 5, 29, 182, 14, 219, "Static", "" },
            { SS_CENTER | kChild, 190, 32, 19, 8, 220, "Static", "100%" },
        } },
    };
}

TEST_F(StubResources, DialogTemplatesAreExactlyTheWizardsAndTheProgressDialogs)
{
    ASSERT_NE(nullptr, s_module) << "cannot open " << STUB_EXE;
    for (const Expected& e : ExpectedTemplates())
    {
        SCOPED_TRACE(testing::Message() << "template " << e.id);
        Template t;
        // An unreadable template ends the whole test, whereas a wrong field below is only recorded
        // and the comparison goes on.
        ASSERT_TRUE(ReadTemplate(e.id, &t));
        EXPECT_EQ(e.style, t.style) << std::hex << "0x" << e.style << " / 0x" << t.style;
        EXPECT_EQ(0u, t.exStyle);
        EXPECT_EQ(e.x, t.x);
        EXPECT_EQ(e.y, t.y);
        EXPECT_EQ(e.cx, t.cx);
        EXPECT_EQ(e.cy, t.cy);
        EXPECT_EQ(e.caption, t.caption);
        EXPECT_EQ(e.pointSize, t.pointSize);
        EXPECT_EQ(e.face, t.face);
        // Must be fatal, because the loop below indexes both vectors by the expected count.
        ASSERT_EQ(e.items.size(), t.items.size());
        for (size_t i = 0; i < e.items.size(); i++)
        {
            const Item& want = e.items[i];
            const Item& got = t.items[i];
            SCOPED_TRACE(testing::Message() << "control " << want.id);
            EXPECT_EQ(want.id, got.id);
            EXPECT_EQ(want.style, got.style) << std::hex << "0x" << want.style << " / 0x" << got.style;
            EXPECT_EQ(want.x, got.x);
            EXPECT_EQ(want.y, got.y);
            EXPECT_EQ(want.cx, got.cx);
            EXPECT_EQ(want.cy, got.cy);
            // Window class names are case-insensitive, and a template may spell one out as a
            // string instead of using an ordinal.
            EXPECT_EQ(0, lstrcmpiA(want.cls.c_str(), got.cls.c_str())) << want.cls << " / " << got.cls;
            EXPECT_EQ(want.text, got.text);
        }
    }
}

// Decodes a BI_RLE4 stream into rows of colour indices (bottom-up, as
// stored). Strict: every row must be filled to its width and closed by an
// end-of-line, the last by end-of-bitmap, with no delta jumps, so that no
// pixel is left to a reader's default.
bool DecodeRle4(const BYTE* data, DWORD size, int width, int height, std::vector<BYTE>* pixels,
                std::string* why)
{
    // 0xFF cannot be a 4-bit colour index, so a pixel that was never written stands out from the
    // real values 0 to 15.
    pixels->assign((size_t)width * height, 0xFF);
    DWORD at = 0;
    int x = 0, y = 0;
    while (at + 2 <= size)
    {
        const BYTE count = data[at], value = data[at + 1];
        at += 2;
        if (count > 0)
        {
            // Checked before writing, so a run can neither wrap into the next row nor leave the
            // buffer. The nibbles then alternate, high one first: count 5 with value 0x12 gives 1,
            // 2, 1, 2, 1.
            if (y >= height || x + count > width) { *why = "run past the row"; return false; }
            for (int i = 0; i < count; i++)
                (*pixels)[(size_t)y * width + x++] = i % 2 == 0 ? value >> 4 : value & 15;
        }
        else if (value == 0 || value == 1)
        {
            if (x != width) { *why = "row " + std::to_string(y) + " ends short"; return false; }
            x = 0;
            y++;
            if (value == 1)
            {
                // The end marker must close the last row and also be the last two bytes of the
                // stream, so trailing bytes are refused.
                if (y != height || at != size) { *why = "end of bitmap too early"; return false; }
                return true;
            }
        }
        else if (value == 2)
        {
            *why = "delta jump";
            return false;
        }
        else
        {
            // A literal holds two pixels per byte and is padded to a whole 16-bit word: 3 pixels
            // take 2 bytes, 5 take 4 and 9 take 6.
            const DWORD bytes = (value + 3) / 4 * 2;
            if (at + bytes > size || y >= height || x + value > width) { *why = "literal past the end"; return false; }
            for (int i = 0; i < value; i++)
                (*pixels)[(size_t)y * width + x++] = i % 2 == 0 ? data[at + i / 2] >> 4 : data[at + i / 2] & 15;
            at += bytes;
        }
    }
    *why = "no end of bitmap";
    return false;
}

TEST_F(StubResources, PictureStripIs122By800In16ColoursRle4)
{
    ASSERT_NE(nullptr, s_module);
    const BYTE* data;
    DWORD size;
    ASSERT_TRUE(Resource(129, RT_BITMAP, &data, &size));
    // Guards the header and palette reads below: 40 + 16 * 4 = 104 bytes must be there.
    ASSERT_GE(size, sizeof(BITMAPINFOHEADER) + 16 * sizeof(RGBQUAD));
    const BITMAPINFOHEADER* header = reinterpret_cast<const BITMAPINFOHEADER*>(data);
    EXPECT_EQ(122, header->biWidth);
    ASSERT_EQ(800, header->biHeight);          // bottom-up
    EXPECT_EQ(4, header->biBitCount);
    ASSERT_EQ((DWORD)BI_RLE4, header->biCompression);
    // For a 4-bit bitmap, 0 means the full palette of 16, so both values describe the same table.
    EXPECT_TRUE(header->biClrUsed == 0 || header->biClrUsed == 16);
    // 16 palette entries, then the run-length stream, biSizeImage bytes long.
    const DWORD bitsAt = sizeof(BITMAPINFOHEADER) + 16 * sizeof(RGBQUAD);
    // Fatal because the decoder trusts biSizeImage as its limit; the equality keeps it inside the
    // resource.
    ASSERT_EQ(bitsAt + header->biSizeImage, size);
    std::vector<BYTE> pixels;
    std::string why;
    ASSERT_TRUE(DecodeRle4(data + bitsAt, header->biSizeImage, 122, 800, &pixels, &why)) << why;
    // The wizard shows the top 275 rows (the last ones stored): a picture,
    // not a flat fill.
    bool used[16] = {};
    // Rows are stored bottom-up, so the top 275 are stored rows 525 to 799. The indices are safe
    // for used[] because the decoder fills every pixel with a nibble.
    for (int row = 800 - 275; row < 800; row++)
        for (int x = 0; x < 122; x++)
            used[pixels[row * 122 + x]] = true;
    int colours = 0;
    for (bool u : used)
        colours += u;
    EXPECT_GE(colours, 8);
    // The system reads the stream as the decoder above does.
    HBITMAP strip = LoadBitmapA(s_module, MAKEINTRESOURCEA(129));
    ASSERT_NE(nullptr, strip);
    BITMAP b;
    ASSERT_EQ((int)sizeof b, GetObjectA(strip, sizeof b, &b));
    EXPECT_EQ(122, b.bmWidth);
    EXPECT_EQ(800, b.bmHeight);
    std::vector<DWORD> loaded(122 * 800);
    BITMAPINFO info = {};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = 122;
    // A positive height asks for bottom-up rows, and 32-bit pixels need no row padding, so
    // loaded[i] and pixels[i] are the same pixel.
    info.bmiHeader.biHeight = 800;             // bottom-up, as stored
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    HDC dc = GetDC(nullptr);
    EXPECT_EQ(800, GetDIBits(dc, strip, 0, 800, loaded.data(), &info, DIB_RGB_COLORS));
    ReleaseDC(nullptr, dc);
    DeleteObject(strip);
    const RGBQUAD* palette = reinterpret_cast<const RGBQUAD*>(data + sizeof(BITMAPINFOHEADER));
    // Mismatches are counted and reported once, as one check per pixel could print up to 97,600
    // failures.
    int wrong = 0;
    for (size_t i = 0; i < loaded.size(); i++)
    {
        const RGBQUAD& c = palette[pixels[i]];
        // The palette entry is put together as 0x00RRGGBB to match the 32-bit pixel, whose unused
        // top byte is masked off. Red 0x12, green 0x34 and blue 0x56 give 0x123456.
        wrong += (loaded[i] & 0xFFFFFF) != ((DWORD)c.rgbRed << 16 | c.rgbGreen << 8 | c.rgbBlue);
    }
    EXPECT_EQ(0, wrong) << "pixels that LoadBitmapA reads otherwise";
}

// Reads only the icon group's directory, not the images it refers to.
TEST_F(StubResources, ProgramIconHasBothSizes)
{
    ASSERT_NE(nullptr, s_module);
    const BYTE* data;
    DWORD size;
    ASSERT_TRUE(Resource(1, RT_GROUP_ICON, &data, &size));
    ASSERT_GE(size, 6u);
    // The directory starts with three words, and the third is the number of images.
    const int count = data[4] | data[5] << 8;
    ASSERT_EQ(2, count);
    // Each entry takes 14 bytes and begins with its width, so two entries need 6 + 28 = 34 bytes
    // and the widths lie at offsets 6 and 20.
    ASSERT_GE(size, 6u + 14u * count);
    std::vector<int> widths;
    for (int i = 0; i < count; i++)
        widths.push_back(data[6 + 14 * i]);
    // The order counts as well: the 32-pixel image must be listed before the 16-pixel one.
    EXPECT_EQ((std::vector<int>{ 32, 16 }), widths);
}

}  // namespace
