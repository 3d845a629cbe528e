// Where the programs take their DLLs from, and what their manifest asks for.
//
// Planting: each case copies stub.exe (with a package) or zaprem.exe (with an
// install log) into a scratch directory, with planted.dll beside it under the
// name of a DLL that the program or the system DLLs it uses would load, then
// runs the program there (also as its current directory) through a whole
// installation or uninstallation. planted.dll leaves a marker file beside
// itself when it is loaded; none may appear.
//
// Wine, unlike Windows, takes its own built-in DLL even when a file of the
// same name lies beside the program. For the planted name and the program's
// copy only, each case asks Wine to prefer the file (a DllOverrides entry
// "native,builtin" under the program's AppDefaults key), which is what Windows
// does for every DLL outside its known DLLs.
//
// Manifest: read from both programs as a resource and through the activation
// context that Windows builds from it when it starts them.
#include "GuiDriver.h"
#include "PrefixReady.h"

#include "stub/resource.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace gd;

namespace {

const char kHostBuild[] = ONDRIX_HOST_BUILD;
const char kUninstallKey[] =
    "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\E2E Full";
const char kMenuFolder[] = "E2E Full";

// The programs run under names of their own here, so that the Wine settings
// below never reach another test's runs of stub.exe and zaprem.exe.
const char kStubName[] = "dllsearch-stub.exe";
const char kZapremName[] = "dllsearch-zaprem.exe";
const char kUnguardedName[] = "dllsearch-unguarded.exe";

std::string OverridesKey(const std::string& exeName)
{
    return "Software\\Wine\\AppDefaults\\" + exeName + "\\DllOverrides";
}

// Makes Wine load a file named dll.dll in preference to its built-in DLL for
// the program exeName, for the life of the object.
class PreferFileOverBuiltin
{
public:
    PreferFileOverBuiltin(const std::string& exeName, const std::string& dll)
        : m_key(OverridesKey(exeName))
    {
        DeleteRegTree(HKEY_CURRENT_USER, m_key);
        HKEY key;
        if (RegCreateKeyA(HKEY_CURRENT_USER, m_key.c_str(), &key) == ERROR_SUCCESS) {
            static const char order[] = "native,builtin";
            m_set = RegSetValueExA(key, dll.c_str(), 0, REG_SZ, (const BYTE*)order,
                                   sizeof order) == ERROR_SUCCESS;
            RegCloseKey(key);
        }
    }
    ~PreferFileOverBuiltin() { DeleteRegTree(HKEY_CURRENT_USER, m_key); }
    bool Set() const { return m_set; }

private:
    std::string m_key;
    bool m_set = false;
};

// A scratch directory holding one program and the planted DLL, removed
// before and after.
class Plant
{
public:
    Plant(const std::string& exeName, const std::string& dll)
        : m_dir(TempDir() + "\\dllsearch\\" + exeName + "-" + dll), m_exe(m_dir + "\\" + exeName),
          m_dll(m_dir + "\\" + dll + ".dll"), m_prefer(exeName, dll)
    {
        RemoveTree(m_dir);
        MakeDirs(m_dir);
    }
    ~Plant()
    {
        m_process.Kill();
        RemoveTree(m_dir);
    }
    // The program, planted.dll under the DLL's name, and the Wine setting.
    void Prepare(const std::string& program)
    {
        ASSERT_TRUE(CopyFileA(program.c_str(), m_exe.c_str(), FALSE))
            << program << " to " << m_exe << ", error " << GetLastError();
        ASSERT_TRUE(CopyFileA(WinePath(PLANTED_DLL).c_str(), m_dll.c_str(), FALSE))
            << m_dll << ", error " << GetLastError();
        ASSERT_TRUE(m_prefer.Set());
    }
    bool CopyBeside(const std::string& from, const std::string& name)
    {
        return CopyFileA(from.c_str(), (m_dir + "\\" + name).c_str(), FALSE) != 0;
    }
    // Runs the program with these arguments, in its own directory.
    bool Start(const std::string& arguments = "")
    {
        return m_process.Start(Quote(m_exe) + (arguments.empty() ? "" : " " + arguments), m_dir);
    }

    // Empty when the planted DLL was never loaded, else who loaded it.
    std::string LoadedBy() const
    {
        std::string program;
        if (!ReadFileBytes(m_dll + ".loaded", &program))
            return "";
        return program.empty() ? "<unknown program>" : program;
    }

    Process& P() { return m_process; }
    const std::string& Dir() const { return m_dir; }

private:
    std::string m_dir;
    std::string m_exe;
    std::string m_dll;
    PreferFileOverBuiltin m_prefer;
    Process m_process;
};

const auto* const kPrefixReady = ::testing::AddGlobalTestEnvironment(
    new PrefixReady({kStubName, kZapremName, kUnguardedName}));

// ---------------------------------------------------------------- control

// The planting works: a program that loads comctl32 as the framework does,
// but without restricting the search first, takes the planted file under
// either name. Were it not taken here, the cases below would prove nothing.
class ControlPlant : public ::testing::TestWithParam<const char*>
{
};

TEST_P(ControlPlant, AnUnguardedProgramLoadsIt)
{
    const std::string dll = GetParam();
    Plant plant(kUnguardedName, dll);
    ASSERT_NO_FATAL_FAILURE(plant.Prepare(WinePath(UNGUARDED_EXE)));
    ASSERT_TRUE(plant.Start());
    DWORD code = 1;
    EXPECT_TRUE(plant.P().WaitExit(&code));
    EXPECT_NE("", plant.LoadedBy()) << dll << ".dll beside the unguarded program was not loaded";
}

INSTANTIATE_TEST_SUITE_P(Names, ControlPlant, ::testing::Values("comctl32", "uxtheme"),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                             return std::string(info.param);
                         });

// ---------------------------------------------------------------- the stub

// Everything the full package leaves: removed before and after.
void RemoveFullInstallation()
{
    RemoveTree(ProgramFilesDir() + "\\E2E Full");
    RemoveTree(ProgramsFolder() + "\\" + kMenuFolder);
    DeleteRegTree(HKEY_LOCAL_MACHINE, kUninstallKey);
    DeleteFileA((WindowsDir() + "\\ZAPREM.EXE").c_str());
}

bool NextFrom(Process& p, int page)
{
    if (!WaitPage(p, page))
        return false;
    if (page == kLicense && !SetCheck(VisiblePage(FindWizard(p)), IDC_ACCEPT_LICENSE, true))
        return false;
    return Click(FindWizard(p), kIdNext);
}

// The whole wizard of the full package with its default answers, through
// the installation (files, uninstaller, registry, shortcuts through COM) and
// Finish.
bool InstallFull(Process& p)
{
    for (int page : {kWelcome, kReadme, kLicense, kDestination, kReady}) {
        if (!NextFrom(p, page))
            return false;
    }
    WizardState s;
    DWORD code = 1;
    return WaitPage(p, kCompleted, &s) && Click(s.wizard, kIdNext) && p.WaitExit(&code) &&
           code == 0;
}

class StubPlant : public ::testing::TestWithParam<const char*>
{
protected:
    void SetUp() override { RemoveFullInstallation(); }
    void TearDown() override { RemoveFullInstallation(); }
};

TEST_P(StubPlant, InstallsWithoutLoadingIt)
{
    const std::string dll = GetParam();
    Plant plant(kStubName, dll);
    ASSERT_NO_FATAL_FAILURE(plant.Prepare(WinePath(STUB_EXE)));
    ASSERT_TRUE(plant.CopyBeside(std::string(kHostBuild) + "\\fixtures\\e2e\\full.1", "install.1"));
    ASSERT_TRUE(plant.Start());
    const bool installed = InstallFull(plant.P());
    plant.P().Kill();
    EXPECT_EQ("", plant.LoadedBy()) << dll << ".dll beside the stub was loaded";
    EXPECT_TRUE(installed);
    // The stub got as far as its shortcuts, which is where COM comes in.
    EXPECT_TRUE(FileExists(ProgramsFolder() + "\\" + kMenuFolder + "\\E2E App.lnk"));
}

// comctl32, which the programs load at start-up, and uxtheme, which comctl32
// loads when the first control is drawn. Both are taken from beside the
// program by a build that imports comctl32 and by one that loads it without
// restricting the search first; neither is one of Windows' known DLLs.
//
// Other names that a planted file takes over under Wine, with or without the
// restriction, say nothing about the programs and are left out: version.dll
// (imported by Wine's own user32, so loaded before the program's first
// instruction), imm32.dll (loaded while user32 starts), and ole32, combase,
// rpcrt4 and msimg32 (delay-loaded by Wine's own DLLs, which search the
// program's directory whatever SetDefaultDllDirectories said). On Windows
// user32 does not import version.dll, and the others are known DLLs.
INSTANTIATE_TEST_SUITE_P(Names, StubPlant, ::testing::Values("comctl32", "uxtheme"),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                             return std::string(info.param);
                         });

// ---------------------------------------------------------------- zaprem

class ZapremPlant : public ::testing::TestWithParam<const char*>
{
};

TEST_P(ZapremPlant, UninstallsWithoutLoadingIt)
{
    const std::string dll = GetParam();
    Plant plant(kZapremName, dll);
    ASSERT_NO_FATAL_FAILURE(plant.Prepare(WinePath(ZAPREM_EXE)));
    const std::string file = plant.Dir() + "\\APP.TXT";
    const std::string log = plant.Dir() + "\\install.log";
    ASSERT_TRUE(WriteFileBytes(file, "installed"));
    ASSERT_TRUE(WriteFileBytes(log, "Application Planted Test\r\nCopyFile " + file + "\r\n"));
    // The whole command line after the program's name is the log's path.
    ASSERT_TRUE(plant.Start(log));

    Process& p = plant.P();
    MessageBoxInfo confirm, closing;
    DWORD code = 1;
    const bool removed = WaitMessageBox(p, &confirm) && AnswerMessageBox(p, confirm, IDYES) &&
                         WaitMessageBox(p, &closing) && AnswerMessageBox(p, closing, IDOK) &&
                         p.WaitExit(&code) && code == 0;
    p.Kill();
    EXPECT_EQ("", plant.LoadedBy()) << dll << ".dll beside zaprem was loaded";
    EXPECT_TRUE(removed);
    EXPECT_EQ("Uninstall successfull!", closing.text);
    EXPECT_FALSE(FileExists(file)) << "the log was carried out";
}

// The same two names as for the stub, for the same reasons.
INSTANTIATE_TEST_SUITE_P(Names, ZapremPlant, ::testing::Values("comctl32", "uxtheme"),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                             return std::string(info.param);
                         });

// ---------------------------------------------------------------- manifest

// The text of an attribute of the first element with this name; "<none>"
// when either is missing.
std::string Attribute(const std::string& xml, const std::string& element, const std::string& name)
{
    size_t start = xml.find("<" + element);
    if (start == std::string::npos)
        return "<none>";
    size_t end = xml.find('>', start);
    const std::string tag = xml.substr(start, end == std::string::npos ? std::string::npos : end - start);
    size_t at = tag.find(" " + name + "=\"");
    if (at == std::string::npos)
        return "<none>";
    at += name.size() + 3;
    size_t close = tag.find('"', at);
    return close == std::string::npos ? "<none>" : tag.substr(at, close - at);
}

BOOL CALLBACK CollectName(HMODULE, LPCSTR, LPSTR name, LONG_PTR names)
{
    ((std::vector<std::string>*)names)->push_back(
        IS_INTRESOURCE(name) ? std::to_string((ULONG_PTR)name) : std::string(name));
    return TRUE;
}

std::string GuidText(const GUID& g)
{
    char text[40];
    snprintf(text, sizeof text, "{%08lx-%04x-%04x-%02x%02x-%02x%02x%02x%02x%02x%02x}",
             (unsigned long)g.Data1, g.Data2, g.Data3, g.Data4[0], g.Data4[1], g.Data4[2],
             g.Data4[3], g.Data4[4], g.Data4[5], g.Data4[6], g.Data4[7]);
    return text;
}

const std::vector<std::string> kSupportedOs = {
    "{e2011457-1546-43c5-a5fe-008deee3d3f0}",   // Vista
    "{35138b9a-5d96-4fbd-8e2d-a2440225f93a}",   // 7
    "{4a2f28e3-53b9-4441-ba9c-d69d4a4a6e38}",   // 8
    "{1f676c76-80e1-4239-95bb-83d0f6d0da78}",   // 8.1
    "{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}",   // 10 and 11
};

class Manifest : public ::testing::TestWithParam<const char*>
{
};

TEST_P(Manifest, RunsWithTheUsersRightsAndNamesTheSupportedWindows)
{
    const std::string path = WinePath(GetParam());
    HMODULE module = LoadLibraryExA(path.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
    ASSERT_NE(nullptr, module) << path;
    std::vector<std::string> names;
    EnumResourceNamesA(module, RT_MANIFEST, CollectName, (LONG_PTR)&names);
    EXPECT_EQ(std::vector<std::string>{"1"}, names) << "one manifest, the program's own (1)";
    std::string xml;
    if (HRSRC found = FindResourceA(module, MAKEINTRESOURCEA(1), RT_MANIFEST)) {
        const char* bytes = (const char*)LockResource(LoadResource(module, found));
        if (bytes != nullptr)
            xml.assign(bytes, SizeofResource(module, found));
    }
    FreeLibrary(module);
    ASSERT_FALSE(xml.empty()) << "no manifest in " << path;

    EXPECT_EQ("asInvoker", Attribute(xml, "requestedExecutionLevel", "level"));
    EXPECT_EQ("false", Attribute(xml, "requestedExecutionLevel", "uiAccess"));
    for (const std::string& os : kSupportedOs)
        EXPECT_NE(std::string::npos, xml.find("<supportedOS Id=\"" + os + "\"/>")) << os;
    EXPECT_EQ("win32", Attribute(xml, "assemblyIdentity", "type"));
    EXPECT_EQ("x86", Attribute(xml, "assemblyIdentity", "processorArchitecture"));
    // The themed controls, from the system's store, and drawing at the screen's DPI.
    const size_t dependency = xml.find("<dependentAssembly>");
    ASSERT_NE(std::string::npos, dependency) << xml;
    const std::string controls = xml.substr(dependency);
    EXPECT_EQ("Microsoft.Windows.Common-Controls", Attribute(controls, "assemblyIdentity", "name"));
    EXPECT_EQ("6.0.0.0", Attribute(controls, "assemblyIdentity", "version"));
    EXPECT_EQ("x86", Attribute(controls, "assemblyIdentity", "processorArchitecture"));
    EXPECT_EQ("6595b64144ccf1df", Attribute(controls, "assemblyIdentity", "publicKeyToken"));
    EXPECT_NE(std::string::npos, xml.find(">true</dpiAware>")) << xml;
    EXPECT_EQ(std::string::npos, xml.find("<!--")) << "comments are left out of the program";

    // What Windows makes of it: the activation context of the program.
    ACTCTXA request = {};
    request.cbSize = sizeof request;
    request.dwFlags = ACTCTX_FLAG_RESOURCE_NAME_VALID;
    request.lpSource = path.c_str();
    request.lpResourceName = MAKEINTRESOURCEA(1);
    HANDLE context = CreateActCtxA(&request);
    ASSERT_NE(INVALID_HANDLE_VALUE, context) << "the manifest is refused, error " << GetLastError();

    ACTIVATION_CONTEXT_RUN_LEVEL_INFORMATION level = {};
    level.RunLevel = (ACTCTX_REQUESTED_RUN_LEVEL)0xdead;
    level.UiAccess = 0xdead;
    SIZE_T size = 0;
    EXPECT_TRUE(QueryActCtxW(0, context, nullptr, RunlevelInformationInActivationContext, &level,
                             sizeof level, &size));
    EXPECT_EQ(ACTCTX_RUN_LEVEL_AS_INVOKER, level.RunLevel);
    EXPECT_EQ(0u, level.UiAccess);

    // Two layouts are in use: {GUID, type} elements after the count, and, in
    // newer systems, {GUID, type, 64-bit highest version tested} elements
    // aligned to 8 bytes. Both begin with the GUID and the type.
    BYTE buffer[512];
    memset(buffer, 0xcc, sizeof buffer);
    size = 0;
    EXPECT_TRUE(QueryActCtxW(0, context, nullptr, CompatibilityInformationInActivationContext,
                             buffer, sizeof buffer, &size));
    const DWORD count = *(const DWORD*)buffer;
    size_t offset = 0, stride = 0;
    if (size == 4 + count * 20) {
        offset = 4;
        stride = 20;
    } else if (size == 8 + count * 32) {
        offset = 8;
        stride = 32;
    }
    ASSERT_NE(0u, stride) << count << " elements in " << size << " bytes";
    std::vector<std::string> seen;
    for (DWORD i = 0; i < count; ++i) {
        const BYTE* element = buffer + offset + i * stride;
        if (*(const DWORD*)(element + sizeof(GUID)) == ACTCTX_COMPATIBILITY_ELEMENT_TYPE_OS)
            seen.push_back(GuidText(*(const GUID*)element));
    }
    EXPECT_EQ(kSupportedOs, seen);
    ReleaseActCtx(context);
}

INSTANTIATE_TEST_SUITE_P(Programs, Manifest, ::testing::Values(STUB_EXE, ZAPREM_EXE),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                             return std::string(info.index == 0 ? "stub" : "zaprem");
                         });

// Test programs are built without it (this one included).
TEST(ManifestOfTests, NoneInATestProgram)
{
    EXPECT_EQ(nullptr, FindResourceA(GetModuleHandleA(nullptr), MAKEINTRESOURCEA(1), RT_MANIFEST));
}

}  // namespace
