// The wizard window of stub.exe from outside the process: page placement and
// the picture strip (before and after resizing), the focus on Next, and how
// record texts and text bodies that do not fit the usual mould are shown.
#include "E2ePassword.h"
#include "GuiDriver.h"
#include "Wizard.h"

#include <gtest/gtest.h>

#include <stdint.h>

#include <string>
#include <vector>

#include "package/Constants.h"
#include "package/FieldReader.h"

#include "stub/resource.h"

using namespace gd;

namespace {

const char kHostBuild[] = ONDRIX_HOST_BUILD;

std::string StubPath() { return WinePath(STUB_EXE); }

// ---------------------------------------------------------------- packages

// A project record written field by field with its running checksum; no
// files, objects or uninstaller. Bodies are appended behind it.
struct RecordTexts
{
    std::string product = "Window Test";
    std::string version = "1.0";
    std::string company = "Ondrix Test Works";
    std::string copyright = "Copyright Ondrix";
    int readme = 0;
    int licence = 0;
    std::string destination = "C:\\Window Test";
};

class PackageBytes
{
public:
    void Int(int32_t v)
    {
        unsigned char b[4] = { (unsigned char)v, (unsigned char)(v >> 8), (unsigned char)(v >> 16),
                               (unsigned char)(v >> 24) };
        m_crc = BufferCrc32(b, 4, m_crc);
        m_bytes.append((const char*)b, 4);
    }
    void Str(const std::string& s)
    {
        Raw32((uint32_t)s.size());
        m_crc = BufferCrc32(s.data(), (int32_t)s.size(), m_crc);
        m_bytes += s;
        m_bytes += '\0';
    }
    void Raw32(uint32_t v)
    {
        for (int i = 0; i < 4; i++)
            m_bytes += (char)(v >> (8 * i));
    }
    void Raw(const std::string& s) { m_bytes += s; }
    uint32_t Crc() const { return m_crc; }
    const std::string& Bytes() const { return m_bytes; }

private:
    std::string m_bytes;
    uint32_t m_crc = kRecordChecksumStart;
};

std::string Record(const RecordTexts& t)
{
    PackageBytes p;
    p.Int(kRecordLeadingValue);
    p.Str(t.product);
    p.Str(t.version);
    p.Str(t.company);
    p.Str(t.copyright);
    p.Int(t.readme);
    p.Str("readme.txt");
    p.Int(t.licence);
    p.Str("licence.txt");
    p.Str(t.destination);
    p.Int(0);               // files
    p.Int(0);               // objects
    p.Int(0);               // uninstaller
    p.Int(0);               // password page
    p.Int(0);               // password check
    for (int i = 0; i < 4; i++)
        p.Str("");
    p.Int(0);               // reserved list
    p.Str("");
    p.Str("");
    p.Str("");              // late run entry
    p.Str("");              // early run entry
    p.Int(0);
    p.Raw32(p.Crc());
    return p.Bytes();
}

std::string StoredBody(const std::string& text)
{
    PackageBytes p;
    p.Raw32((uint32_t)text.size());
    p.Raw(text);
    return p.Bytes();
}

// ---------------------------------------------------------------- one run

// stub.exe started in a scratch directory beside an install.1; the program
// is ended (Cancel, Yes) or killed when the object goes.
class StubRun
{
public:
    explicit StubRun(const std::string& name) : m_dir(TempDir() + "\\stub_window\\" + name)
    {
        RemoveTree(m_dir);
        MakeDirs(m_dir);
    }
    ~StubRun()
    {
        m_process.Kill();
        RemoveTree(m_dir);
    }
    bool Start(const std::string& package, const std::string& program = StubPath())
    {
        std::string stub;
        if (!ReadFileBytes(program, &stub) || !WriteFileBytes(m_dir + "\\stub.exe", stub) ||
            !WriteFileBytes(m_dir + "\\install.1", package))
            return false;
        return m_process.Start(Quote(m_dir + "\\stub.exe"), m_dir);
    }
    bool StartFixture(const std::string& fixture, const std::string& program = StubPath())
    {
        std::string package;
        if (!ReadFileBytes(std::string(kHostBuild) + "\\fixtures\\e2e\\" + fixture, &package)) {
            ADD_FAILURE() << "fixture missing: " << fixture;
            return false;
        }
        return Start(package, program);
    }
    Process& P() { return m_process; }

private:
    std::string m_dir;
    Process m_process;
};

// ---------------------------------------------------------------- geometry and pixels

POINT ClientPosition(HWND window, HWND parent)
{
    RECT r;
    GetWindowRect(window, &r);
    POINT p = { r.left, r.top };
    ScreenToClient(parent, &p);
    return p;
}

// The picture strip as stub.exe carries it: rows top-down, 0x00RRGGBB.
struct Strip
{
    int width = 0, height = 0;
    std::vector<uint32_t> pixels;
    uint32_t At(int x, int y) const { return pixels[(size_t)y * width + x]; }
};

bool LoadStrip(Strip* strip)
{
    HMODULE module = LoadLibraryExA(StubPath().c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
    if (!module)
        return false;
    HBITMAP bitmap = LoadBitmapA(module, MAKEINTRESOURCEA(129));
    FreeLibrary(module);
    if (!bitmap)
        return false;
    BITMAP b;
    GetObjectA(bitmap, sizeof b, &b);
    strip->width = b.bmWidth;
    strip->height = b.bmHeight;
    strip->pixels.resize((size_t)b.bmWidth * b.bmHeight);
    BITMAPINFO info = {};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = b.bmWidth;
    info.bmiHeader.biHeight = -b.bmHeight;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    HDC dc = GetDC(nullptr);
    int rows = GetDIBits(dc, bitmap, 0, b.bmHeight, strip->pixels.data(), &info, DIB_RGB_COLORS);
    ReleaseDC(nullptr, dc);
    DeleteObject(bitmap);
    for (uint32_t& p : strip->pixels)
        p &= 0xFFFFFF;
    return rows == b.bmHeight;
}

// What the screen shows in the wizard's client area, 0x00RRGGBB.
class ScreenGrab
{
public:
    ScreenGrab(HWND window, int width, int height)
        : m_width(width), m_height(height), m_pixels(GrabClientArea(window, RECT{0, 0, width, height}))
    {
    }
    uint32_t At(int x, int y) const { return m_pixels[(size_t)y * m_width + x]; }

private:
    int m_width, m_height;
    std::vector<uint32_t> m_pixels;
};

// Where the wizard's visible child windows (the separator, the buttons, the
// page) lie in its client area: the strip shows only where nothing covers it.
// How far the separator reaches down depends on the dialog font's metrics.
class Cover
{
public:
    explicit Cover(HWND wizard)
    {
        for (HWND c : Children(wizard)) {
            if (!IsWindowVisible(c))
                continue;
            RECT r;
            GetWindowRect(c, &r);
            MapWindowPoints(nullptr, wizard, (POINT*)&r, 2);
            m_rects.push_back(r);
        }
    }
    bool At(int x, int y) const
    {
        POINT pt = { x, y };
        for (const RECT& r : m_rects)
            if (PtInRect(&r, pt))
                return true;
        return false;
    }

private:
    std::vector<RECT> m_rects;
};

// Rows 0 to 274 of the strip, unscaled, with their top-left corner at (5, 5)
// of the client area; the row and the column beyond them are not the strip's.
void ExpectStripPainted(HWND wizard, const Strip& strip)
{
    ASSERT_TRUE(Sync(wizard));
    UpdateWindow(wizard);
    ASSERT_TRUE(Sync(wizard));
    RECT client;
    GetClientRect(wizard, &client);
    ScreenGrab screen(wizard, 5 + strip.width + 1, 5 + 275 + 1);
    const Cover covered(wizard);
    int wrong = 0, compared = 0;
    for (int y = 0; y < 275 && 5 + y < client.bottom; y++)
        for (int x = 0; x < strip.width; x++) {
            if (covered.At(5 + x, 5 + y))
                continue;
            compared++;
            wrong += screen.At(5 + x, 5 + y) != strip.At(x, y);
        }
    EXPECT_EQ(0, wrong) << "pixels of the strip that differ";
    EXPECT_GT(compared, strip.width * 200);
    // Below row 274 the frame's own background, not row 275 of the picture.
    int stripLike = 0, below = 0;
    for (int x = 0; x < strip.width && 5 + 275 < client.bottom; x++) {
        if (covered.At(5 + x, 5 + 275))
            continue;
        below++;
        stripLike += screen.At(5 + x, 5 + 275) == strip.At(x, 275);
    }
    EXPECT_LE(stripLike, below / 2);
    EXPECT_NE(strip.At(0, 0), screen.At(4, 5));
}

HWND FocusOf(const Process& p, HWND wizard)
{
    GUITHREADINFO info = {};
    info.cbSize = sizeof info;
    GetGUIThreadInfo(GetWindowThreadProcessId(wizard, nullptr), &info);
    return info.hwndFocus;
}

// ---------------------------------------------------------------- layout

TEST(WizardWindow, PagesSitAt135And5AndTheStripAt5And5AlsoAfterResizing)
{
    Strip strip;
    ASSERT_TRUE(LoadStrip(&strip));
    ASSERT_EQ(122, strip.width);
    ASSERT_EQ(800, strip.height);

    StubRun run("layout");
    ASSERT_TRUE(run.StartFixture("flags-111.1"));
    Process& p = run.P();
    WizardState s;
    ASSERT_TRUE(WaitPage(p, kWelcome, &s));

    // Right after start: page 0 alone is shown and Back is off. (The focus
    // is not checked here: Wine sends the frame its first size message when
    // it shows it, after OnInitDialog, and OnSize then hands the focus to the
    // page.)
    int shown = 0;
    for (HWND c : Children(s.wizard))
        shown += ClassOf(c) == "#32770" && IsWindowVisible(c);
    EXPECT_EQ(1, shown);
    EXPECT_FALSE(s.backEnabled);

    POINT at = ClientPosition(s.page, s.wizard);
    EXPECT_EQ(135, at.x);
    EXPECT_EQ(5, at.y);
    RECT pageRect;
    GetWindowRect(s.page, &pageRect);
    ExpectStripPainted(s.wizard, strip);

    // Every page lands on the same spot and keeps its size.
    for (int page = kPassword; page <= kReady; page++) {
        SCOPED_TRACE(PageName(page));
        if (s.index == kPassword)
            ASSERT_TRUE(SetText(s.page, IDC_PASSWORD, kE2ePassword));
        if (s.index == kLicense)
            ASSERT_TRUE(SetCheck(s.page, IDC_ACCEPT_LICENSE, true));
        ASSERT_TRUE(Click(s.wizard, kIdNext));
        ASSERT_TRUE(WaitPage(p, page, &s));
        at = ClientPosition(s.page, s.wizard);
        EXPECT_EQ(135, at.x);
        EXPECT_EQ(5, at.y);
        RECT r;
        GetWindowRect(s.page, &r);
        EXPECT_EQ(pageRect.right - pageRect.left, r.right - r.left);
        EXPECT_EQ(pageRect.bottom - pageRect.top, r.bottom - r.top);
        // The page just shown has the focus (the dialog passes it on to a
        // control of its own).
        HWND focus = FocusOf(p, s.wizard);
        EXPECT_TRUE(focus == s.page || IsChild(s.page, focus)) << PageName(page);
    }

    // Bigger and smaller through the sizing border: page and strip stay put,
    // unscaled.
    RECT frame;
    GetWindowRect(s.wizard, &frame);
    const SIZE changes[] = { { 140, 70 }, { -60, 0 } };
    for (const SIZE& change : changes) {
        SCOPED_TRACE(change.cx);
        ASSERT_TRUE(SetWindowPos(s.wizard, nullptr, 0, 0, frame.right - frame.left + change.cx,
                                 frame.bottom - frame.top + change.cy, SWP_NOMOVE | SWP_NOZORDER));
        ASSERT_TRUE(Sync(s.wizard));
        at = ClientPosition(s.page, s.wizard);
        EXPECT_EQ(135, at.x);
        EXPECT_EQ(5, at.y);
        RECT r;
        GetWindowRect(s.page, &r);
        EXPECT_EQ(pageRect.right - pageRect.left, r.right - r.left);
        InvalidateRect(s.wizard, nullptr, TRUE);
        ExpectStripPainted(s.wizard, strip);
    }
    EXPECT_TRUE(CancelYes(p));
}

// ---------------------------------------------------------------- texts

std::string PageText(HWND wizard, int page, int id)
{
    for (HWND c : Children(wizard))
        if (ClassOf(c) == "#32770" && PageIndex(c) == page)
            return GetText(c, id);
    return "<no page " + std::string(PageName(page)) + ">";
}

const char kWelcome205[] =
    "Press the Next button to start the installation. You can press the Cancel button now if you "
    "don't want to install %PRODUCT% at this time.";

// A product or version holding a placeholder is put in once and not searched
// again; a text that would grow past 255 characters keeps its placeholder.
TEST(WizardTexts, PlaceholdersInTheRecordAndTextsThatWouldNotFit)
{
    struct TextCase
    {
        const char* name;
        std::string product, version;
        std::string caption, welcome204, welcome205, welcome206, completed204;
    };
    const std::string longName(200, 'N');
    const std::string veryLong(400, 'V');
    const TextCase cases[] = {
        { "placeholders", "%PRODUCT%", "%version%!",
          "%PRODUCT% Installation", "This installation program will install %PRODUCT%",
          "Press the Next button to start the installation. You can press the Cancel button now if you "
          "don't want to install %PRODUCT% at this time.",
          "%PRODUCT% %version%!", "%PRODUCT% %version%! has been successfully installed." },
        // 137 - 9 + 200 characters do not fit into control 205; 204 does.
        { "long", longName, "2.0",
          longName + " Installation", "This installation program will install " + longName, kWelcome205,
          longName + " 2.0", longName + " 2.0 has been successfully installed." },
        // The product fits nowhere: the texts keep that placeholder (the
        // version still goes in), 206 is cut at 255 characters.
        { "very_long", veryLong, "3.0",
          "%PRODUCT% Installation", "This installation program will install %PRODUCT%", kWelcome205,
          veryLong.substr(0, 255), "%PRODUCT% 3.0 has been successfully installed." },
    };
    for (const TextCase& c : cases) {
        SCOPED_TRACE(c.name);
        RecordTexts t;
        t.product = c.product;
        t.version = c.version;
        StubRun run(c.name);
        ASSERT_TRUE(run.Start(Record(t)));
        Process& p = run.P();
        WizardState s;
        ASSERT_TRUE(WaitPage(p, kWelcome, &s));
        EXPECT_EQ(c.caption, s.caption);
        EXPECT_EQ(c.welcome204, PageText(s.wizard, kWelcome, 204));
        EXPECT_EQ(c.welcome205, PageText(s.wizard, kWelcome, 205));
        EXPECT_EQ(c.welcome206, PageText(s.wizard, kWelcome, 206));
        EXPECT_EQ(c.completed204, PageText(s.wizard, kCompleted, 204));
        EXPECT_TRUE(CancelYes(p));
    }
}

// Text bodies: an empty one, and one whose stored length runs past the end
// of the package (refused as damaged before the first page: the package
// check walks the bodies by their lengths).
TEST(WizardTexts, TextBodiesAreBoundedByThePackage)
{
    struct BodyCase
    {
        const char* name;
        int readme, licence;
        std::string bodies;
        std::string readmeText, licenceText;
    };
    std::string overlong;
    overlong += "\xF0\xFF\xFF\xFF";     // 0xFFFFFFF0 bytes announced
    overlong += "only this";
    const BodyCase cases[] = {
        { "empty_readme", 1, 1, StoredBody("") + StoredBody("Terms\r\n"), "", "Terms\r\n" },
        { "licence_only", 0, 1, StoredBody("Terms only"), "", "Terms only" },
        { "overlong_licence", 1, 1, StoredBody("Read me") + overlong, "", "" },
    };
    for (const BodyCase& c : cases) {
        SCOPED_TRACE(c.name);
        RecordTexts t;
        t.readme = c.readme;
        t.licence = c.licence;
        StubRun run(c.name);
        ASSERT_TRUE(run.Start(Record(t) + c.bodies));
        Process& p = run.P();
        if (std::string(c.name) == "overlong_licence") {
            MessageBoxInfo box;
            ASSERT_TRUE(WaitMessageBox(p, &box));
            EXPECT_EQ("Install", box.caption);
            EXPECT_EQ("The installation package is damaged or incomplete. Please obtain a new copy of it.", box.text);
            EXPECT_EQ(nullptr, FindWizard(p));
            EXPECT_TRUE(AnswerMessageBox(p, box, IDOK));
            continue;
        }
        WizardState s;
        ASSERT_TRUE(WaitPage(p, kWelcome, &s));
        EXPECT_EQ(c.readmeText, PageText(s.wizard, kReadme, 238));
        EXPECT_EQ(c.licenceText, PageText(s.wizard, kLicense, 238));
        EXPECT_TRUE(CancelYes(p));
    }
}

// ---------------------------------------------------------------- no progress window

// A stub whose progress template is missing installs all the same, and the
// wizard comes back with its completed page.
TEST(WizardRun, GoesOnWithoutAProgressWindow)
{
    std::string programFiles;
    ReadRegString(HKEY_LOCAL_MACHINE, "SOFTWARE\\Microsoft\\Windows\\CurrentVersion", "ProgramFilesDir",
                  &programFiles);
    const std::string destination = programFiles + "\\E2E Flags 000";
    RemoveTree(destination);

    StubRun run("noprogress");
    ASSERT_TRUE(run.StartFixture("flags-000.1", WinePath(STUB_NOPROGRESS_EXE)));
    Process& p = run.P();
    WizardState s;
    ASSERT_TRUE(WaitPage(p, kWelcome, &s));
    ASSERT_TRUE(Click(s.wizard, kIdNext));
    ASSERT_TRUE(WaitPage(p, kDestination, &s));
    ASSERT_TRUE(Click(s.wizard, kIdNext));
    ASSERT_TRUE(WaitPage(p, kReady, &s));
    ASSERT_TRUE(Click(s.wizard, kIdNext));
    ASSERT_TRUE(WaitPage(p, kCompleted, &s));
    EXPECT_EQ("&Finish", s.nextText);
    EXPECT_FALSE(s.backEnabled);
    EXPECT_TRUE(FileExists(destination + "\\APP.EXE"));
    EXPECT_TRUE(FileExists(destination + "\\install.log"));
    ASSERT_TRUE(Click(s.wizard, kIdNext));
    DWORD code = 1;
    EXPECT_TRUE(p.WaitExit(&code));
    EXPECT_EQ(0u, code);
    RemoveTree(destination);
}

}  // namespace
