// The installation operations called on the wizard object itself, as code
// written against the wizard's interface calls them: a wizard made over an
// installation session of the basic fixture package (install.1 in the
// current directory), no window.
#include <gtest/gtest.h>

#include <windows.h>

#include <stdio.h>
#include <string.h>

#include <string>

#include "FileBytes.h"
#include "tests/common/ScratchDir.h"
#include "framework/WinApp.h"
#include "package/CheckBlock.h"
#include "package/PackageLayout.h"
#include "stub/WizardDlg.h"

namespace {

const char kRoot[] = "C:\\ondrix-wizard-members";
const char kFixture[] = ONDRIX_HOST_BUILD "\\fixtures\\basic.1";
const char kStandIn[] = ONDRIX_HOST_BUILD "\\tests\\fixtures\\generated\\zaprem-standin.exe";
const char kAppExe[] = ONDRIX_SOURCE "\\tests\\fixtures\\payload\\APP.EXE";

using testscratch::RemoveTree;

int IsDirectory(const std::string& path)
{
    const DWORD attributes = GetFileAttributesA(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

class WizardMembers : public ::testing::Test
{
protected:
    void SetUp() override
    {
        RemoveTree(kRoot);
        ASSERT_TRUE(CreateDirectoryA(kRoot, nullptr));
        ASSERT_TRUE(CopyFileA(kFixture, (std::string(kRoot) + "\\install.1").c_str(), FALSE));
        GetCurrentDirectoryA(sizeof m_previous, m_previous);
        ASSERT_TRUE(SetCurrentDirectoryA(kRoot));
        m_app.m_exeName = m_exeName;
        // install.1 in the current directory is taken before the executable.
        m_session = new CInstallSession;
        m_session->Open((std::string(m_exeName) + ".exe").c_str());
        m_wizard = new CWizardDlg(*m_session, nullptr);
    }
    void TearDown() override
    {
        delete m_wizard;
        delete m_session;
        SetCurrentDirectoryA(m_previous);
        RemoveTree(kRoot);
    }

    char m_previous[MAX_PATH] = "";
    char m_exeName[16] = "C:\\nowhere";
    CWinApp m_app;
    CInstallSession* m_session = nullptr;
    CWizardDlg* m_wizard = nullptr;
};

TEST_F(WizardMembers, ReplaceMacroExpandsInTheCallersBuffer)
{
    ASSERT_TRUE(m_session->PackageIsSound());
    m_session->m_engine.m_destDir = "C:\\MyApp";
    m_session->m_record.m_windowsDir = "C:\\WINDOWS";
    char text[256] = "%MAINDIR%\\APP.EXE";
    m_wizard->ReplaceMacro(text);
    EXPECT_STREQ("C:\\MyApp\\APP.EXE", text);
    char twice[256] = "%WINDOWS%;%OS%;%maindir%";
    m_wizard->ReplaceMacro(twice);
    EXPECT_STREQ("C:\\WINDOWS;C:\\WINDOWS;C:\\MyApp", twice);
    // An expansion past the 256-byte row is refused, the text left as it was.
    m_session->m_engine.m_destDir = std::string(250, 'd').c_str();
    char row[256] = "%MAINDIR%\\APP.EXE";
    EXPECT_EQ(0, m_wizard->ReplaceMacro(row));
    EXPECT_STREQ("%MAINDIR%\\APP.EXE", row);
}

// The package is the session's: a wizard neither opens it nor closes it.
TEST_F(WizardMembers, TheWizardNeitherOpensNorClosesThePackage)
{
    ASSERT_TRUE(m_session->PackageIsSound());
    FILE* package = m_session->m_record.m_stream.File();
    ASSERT_NE(nullptr, package);
    const long firstBody = ftell(package);
    CWizardDlg* another = new CWizardDlg(*m_session, nullptr);
    EXPECT_EQ(package, m_session->m_record.m_stream.File());
    EXPECT_EQ(firstBody, ftell(package));
    delete another;
    EXPECT_EQ(package, m_session->m_record.m_stream.File());
    EXPECT_EQ(firstBody, ftell(package));
    unsigned char header[4];
    EXPECT_EQ(4u, fread(header, 1, 4, package));
}

TEST_F(WizardMembers, BuildPathMakesTheDirectoriesAndLeavesTheText)
{
    std::string path = std::string(kRoot) + "\\A\\.\\B\\file.txt";
    char text[256];
    strcpy(text, path.c_str());
    m_wizard->BuildPath(text);
    EXPECT_EQ(path, text);
    EXPECT_TRUE(IsDirectory(std::string(kRoot) + "\\A"));
    EXPECT_TRUE(IsDirectory(std::string(kRoot) + "\\A\\B"));
    EXPECT_FALSE(IsDirectory(path));
}

TEST_F(WizardMembers, LoadProjectReadsTheRecordAgainFromTheStreamsPosition)
{
    ASSERT_TRUE(m_session->PackageIsSound());
    CProjectRecord& record = m_session->m_record;
    const long firstBody = ftell(record.m_stream.File());
    record.m_product = "Overwrite Me";
    ASSERT_EQ(0, fseek(record.m_stream.File(), 0, SEEK_SET));
    EXPECT_EQ(1, m_wizard->LoadProject());
    EXPECT_STREQ("MyApp", record.m_product);
    EXPECT_STREQ("1.0", record.m_version);
    // The stream stands behind the record: the readme and licence bodies
    // follow, then the first file body where the session left it.
    EXPECT_LT(ftell(record.m_stream.File()), firstBody);
    m_wizard->DisplayFile(nullptr, 0);
    m_wizard->DisplayFile(nullptr, 0);
    EXPECT_EQ(firstBody, ftell(record.m_stream.File()));
}

// The body walk through the wizard's members: one compressed body per file
// row, then the uninstaller's stored body.
TEST_F(WizardMembers, CopyCompressedFileAndCopyFileAWalkThePackage)
{
    ASSERT_TRUE(m_session->PackageIsSound());
    // The session has read the two text bodies.
    CProjectRecord& record = m_session->m_record;
    CInstallEngine& engine = m_session->m_engine;
    const std::string main = std::string(kRoot) + "\\MyApp";
    const std::string system = std::string(kRoot) + "\\system";
    engine.m_destDir = main.c_str();
    record.m_systemDir = system.c_str();
    int files = 0;
    for (int i = 0; i < record.m_files.GetSize(); i++) {
        char row[256];
        strcpy(row, record.m_files[i]);
        ASSERT_TRUE(m_wizard->ReplaceMacro(row));
        if (row[0] != '0')
            continue;
        EXPECT_EQ(1, m_wizard->CopyCompressedFile(row)) << row;
        files++;
    }
    EXPECT_GT(files, 4);
    EXPECT_EQ(testfile::FileBytes(kAppExe, "<missing>"), testfile::FileBytes(main + "\\APP.EXE", "<none>"));
    ASSERT_GT(engine.m_journal.GetLines().GetSize(), 0);
    EXPECT_STREQ(("CopyFile " + main + "\\APP.EXE").c_str(), engine.m_journal.GetLines()[0]);

    char uninstaller[256];
    strcpy(uninstaller, (std::string(kRoot) + "\\ZAPREM.EXE").c_str());
    EXPECT_EQ(1, m_wizard->CopyFileA(uninstaller));
    EXPECT_EQ(testfile::FileBytes(kStandIn, "<missing>"), testfile::FileBytes(uninstaller, "<none>"));
    EXPECT_EQ(0, engine.m_journal.GetFailureCount());
    // Every body is consumed: the stream stands on the extension record
    // (its header and the total-size field), behind which the check block
    // ends the package.
    const long extension = kExtensionHeaderSize + kExtensionFieldHeaderSize + kExtensionTotalSizeLength;
    EXPECT_EQ(record.m_stream.FileEnd() - static_cast<long>(kCheckBlockMin) - extension,
              ftell(record.m_stream.File()));
}

}  // namespace
