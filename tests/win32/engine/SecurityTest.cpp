// The install log's protection by the real platform layer: the security the
// engine asks the system to set on the log (read where it is handed to the
// system, since this Wine keeps no security descriptor of its files and
// reports one made from the Unix mode instead), and the check value, which
// must be the SHA-256 of the log's bytes as written, CR LF included.
#include <gtest/gtest.h>

#include <windows.h>
#include <aclapi.h>

#include <string>
#include <vector>

#include "EngineFiles.h"
#include "Security.h"
#include "engine/InstallEngine.h"
#include "engine/LogSeal.h"
#include "platform/Platform.h"
#include "tests/win32/common/ImportHook.h"

VEK_IMPORT_SLOT(SetNamedSecurityInfoA, 28)

namespace {

using namespace enginetest;

const char kRoot[] = "C:\\ondrix-security-test";
const char kProduct[] = "OndrixSecurityTest";
const char kProductKey[] = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\OndrixSecurityTest";

typedef DWORD(WINAPI* SetNamedSecurityInfoFn)(LPSTR, SE_OBJECT_TYPE, SECURITY_INFORMATION, PSID, PSID, PACL, PACL);

struct SecurityCall
{
    std::string path;
    SECURITY_INFORMATION what;
    std::string owner;
    std::string dacl;   // as gd::DaclFact gives it
};

std::vector<SecurityCall> g_calls;
SetNamedSecurityInfoFn g_real;
DWORD g_answer = ERROR_SUCCESS;   // anything else is returned without the system's call

DWORD WINAPI RecordSecurity(LPSTR path, SE_OBJECT_TYPE type, SECURITY_INFORMATION what, PSID owner, PSID group,
                            PACL dacl, PACL sacl)
{
    const bool isProtected = (what & PROTECTED_DACL_SECURITY_INFORMATION) != 0;
    g_calls.push_back({path, what, gd::SidText(owner),
                       (isProtected ? "protected" : "inherits") + gd::AclEntries(dacl)});
    if (type != SE_FILE_OBJECT || g_answer != ERROR_SUCCESS)
        return g_answer;
    return g_real(path, type, what, owner, group, dacl, sacl);
}

// Records the calls (g_calls, emptied first) for the life of the object.
class SecurityHook
{
public:
    SecurityHook()
        : m_hook(&iat_SetNamedSecurityInfoA, reinterpret_cast<void*>(RecordSecurity))
    {
        g_calls.clear();
        g_answer = ERROR_SUCCESS;
        g_real = reinterpret_cast<SetNamedSecurityInfoFn>(m_hook.Original());
    }

private:
    ScopedHook m_hook;
};

std::string CheckValue()
{
    HKEY key;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, kProductKey, 0, KEY_QUERY_VALUE, &key) != ERROR_SUCCESS)
        return "<no key>";
    char buffer[128];
    DWORD type = 0, size = sizeof buffer;
    const LONG result = RegQueryValueExA(key, kLogCheckValueName, NULL, &type, (BYTE*)buffer, &size);
    RegCloseKey(key);
    if (result != ERROR_SUCCESS || type != REG_SZ || size == 0)
        return "<none>";
    return std::string(buffer, size - 1);
}

class LogProtection : public ::testing::Test
{
protected:
    void SetUp() override
    {
        CleanUp();
        ASSERT_TRUE(CreateDirectoryA(kRoot, NULL));
        m_zaprem = WindowsDirectory() + "\\ZAPREM.EXE";
        m_hadZaprem = Exists(m_zaprem);
    }
    void TearDown() override
    {
        CleanUp();
        if (!m_hadZaprem)
            DeleteFileA(m_zaprem.c_str());
    }
    static void CleanUp()
    {
        RemoveTree(kRoot);
        RegDeleteKeyA(HKEY_LOCAL_MACHINE, kProductKey);
    }
    static std::string WindowsDirectory()
    {
        char buffer[MAX_PATH];
        GetWindowsDirectoryA(buffer, sizeof buffer);
        return buffer;
    }

    // One installation of a file and the uninstaller into kRoot\App.
    void Install(CProjectRecord& record, CInstallEngine& engine)
    {
        record.m_product = kProduct;
        record.m_version = "1.0";
        record.m_windowsDir = WindowsDirectory().c_str();
        record.m_installUninstaller = 1;
        record.m_files.Add("00%MAINDIR%\\APP.EXE");
        // The uninstaller body is what is there already, when it is.
        const std::string uninstaller = m_hadZaprem ? ReadFile(m_zaprem) : std::string("MZ uninstaller");
        const std::string package = std::string(kRoot) + "\\package.1";
        WriteFile(package, CompressedBody("MZ app") + StoredBody(uninstaller));
        FILE* f = fopen(package.c_str(), "rb");
        ASSERT_NE(nullptr, f);
        record.m_stream.Attach(f);
        engine.RunInstallation(Dest().c_str(), nullptr, 0);
    }
    static std::string Dest() { return std::string(kRoot) + "\\App"; }
    static std::string Log() { return Dest() + "\\install.log"; }

    std::string m_zaprem;
    bool m_hadZaprem = false;
};

TEST_F(LogProtection, TheLogGetsAProtectedDaclAndItsSha256IsRegistered)
{
    CProjectRecord record;
    CInstallEngine engine(record);
    {
        SecurityHook hook;
        ASSERT_NO_FATAL_FAILURE(Install(record, engine));
    }
    for (int i = 0; i < engine.m_journal.GetFailureCount(); ++i)
        ADD_FAILURE() << engine.m_journal.GetFailurePath(i);
    ASSERT_EQ(1u, g_calls.size());
    EXPECT_EQ(Log(), g_calls[0].path);
    EXPECT_EQ(static_cast<SECURITY_INFORMATION>(OWNER_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION |
                                                PROTECTED_DACL_SECURITY_INFORMATION),
              g_calls[0].what);
    EXPECT_EQ("S-1-5-32-544", g_calls[0].owner);
    EXPECT_EQ(gd::ProtectedLogDacl(), g_calls[0].dacl);

    const std::string bytes = ReadFile(Log());
    ASSERT_EQ(0u, bytes.find("Application OndrixSecurityTest 1.0\r\n"));
    EXPECT_EQ(gd::Sha256Hex(bytes), CheckValue());
    EXPECT_EQ(64u, CheckValue().size());

    // zaprem's read of that log: it matches, and one byte changed does not.
    CStringArray lines;
    LogCheck check;
    ASSERT_EQ(1, ReadCheckedLog(Log().c_str(), lines, &check));
    EXPECT_EQ(static_cast<int>(LogCheck::Matches), static_cast<int>(check));
    EXPECT_STREQ("Application OndrixSecurityTest 1.0", lines[0]);
    std::string changed = bytes;
    changed[changed.size() - 3] ^= 0x20;
    WriteFile(Log(), changed);
    lines.RemoveAll();
    ASSERT_EQ(1, ReadCheckedLog(Log().c_str(), lines, &check));
    EXPECT_EQ(static_cast<int>(LogCheck::Changed), static_cast<int>(check));
    EXPECT_EQ(0, lines.GetSize());
}

TEST_F(LogProtection, ADaclThatCannotBeSetIsNamedAndTheInstallationGoesOn)
{
    CProjectRecord record;
    CInstallEngine engine(record);
    {
        SecurityHook hook;
        g_answer = ERROR_ACCESS_DENIED;
        ASSERT_NO_FATAL_FAILURE(Install(record, engine));
    }
    ASSERT_EQ(1, engine.m_journal.GetFailureCount());
    EXPECT_EQ(static_cast<int>(InstallFailure::Unprotected), static_cast<int>(engine.m_journal.GetFailureKind(0)));
    EXPECT_EQ(Log(), std::string(engine.m_journal.GetFailurePath(0)));
    EXPECT_EQ("MZ app", ReadFile(Dest() + "\\APP.EXE"));
    EXPECT_EQ(gd::Sha256Hex(ReadFile(Log())), CheckValue());
}

TEST_F(LogProtection, TheHashOfCryptoApiIsTheStandardOne)
{
    // PlatHashStream against CryptoAPI's own digests and a published one.
    const std::string path = std::string(kRoot) + "\\bytes";
    const std::string samples[] = {"", "abc", std::string(100000, '\r') + "\n", std::string(3, '\0')};
    for (const std::string& s : samples) {
        WriteFile(path, s);
        char check[kLogCheckSize];
        ASSERT_EQ(1, HashLogFile(path.c_str(), check));
        EXPECT_EQ(gd::Sha256Hex(s), check) << s.size() << " bytes";
    }
    WriteFile(path, "abc");
    char check[kLogCheckSize];
    ASSERT_EQ(1, HashLogFile(path.c_str(), check));
    EXPECT_STREQ("ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad", check);
}

}  // namespace
