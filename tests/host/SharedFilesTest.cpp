// Shared-file counts on the fake platform's registry.
#include <gtest/gtest.h>

#include <string>

#include "engine/SharedFiles.h"
#include "platform/fake/FakePlatform.h"

namespace {

const char kDll[] = "C:\\Program Files\\Common\\shared.dll";

// The stored count as the fake keeps it ("dword:N"), or "" when there is none.
std::string Count(const char* path = kDll)
{
    const fake::Key& key = fake::Registry(PlatRoot::Machine)[kSharedFilesKey];
    auto value = key.find(path);
    return value == key.end() ? "" : value->second;
}

class SharedFilesTest : public ::testing::Test
{
protected:
    void SetUp() override { fake::Reset(); }
    void TearDown() override
    {
        EXPECT_EQ(0, fake::OpenKeyCount());
        fake::Reset();
    }
};

// Two products in each order of removal: the file may go only when the last
// one is removed.
TEST_F(SharedFilesTest, TheLastRemovalFreesTheFile)
{
    for (int firstOut = 0; firstOut < 2; ++firstOut) {
        fake::Reset();
        EXPECT_EQ(1u, AddSharedFileUse(PlatRoot::Machine, kDll, 0));           // A writes it
        EXPECT_EQ(2u, AddSharedFileUse(PlatRoot::Machine, kDll, 1));           // B finds A's
        EXPECT_EQ("dword:2", Count());
        EXPECT_EQ(0, ReleaseSharedFileUse(PlatRoot::Machine, kDll)) << firstOut;
        EXPECT_EQ("dword:1", Count());
        EXPECT_EQ(1, ReleaseSharedFileUse(PlatRoot::Machine, kDll)) << firstOut;
        EXPECT_EQ("", Count());
        // A second removal of the same product finds no count: the file stays.
        EXPECT_EQ(0, ReleaseSharedFileUse(PlatRoot::Machine, kDll));
    }
}

// What others left there: a file with no count, a count of another type, a
// count of 0, a count at its end; and a key that cannot be written.
TEST_F(SharedFilesTest, CountsOthersLeft)
{
    // A file there before with no count belongs to someone too.
    EXPECT_EQ(2u, AddSharedFileUse(PlatRoot::Machine, kDll, 1));
    EXPECT_EQ(0, ReleaseSharedFileUse(PlatRoot::Machine, kDll));
    EXPECT_EQ("dword:1", Count());

    fake::Registry(PlatRoot::Machine)[kSharedFilesKey]["C:\\text.dll"] = "3";
    EXPECT_EQ(0, ReleaseSharedFileUse(PlatRoot::Machine, "C:\\text.dll"));
    EXPECT_EQ("3", Count("C:\\text.dll"));
    EXPECT_EQ(1u, AddSharedFileUse(PlatRoot::Machine, "C:\\text.dll", 0));
    EXPECT_EQ("dword:1", Count("C:\\text.dll"));

    fake::Registry(PlatRoot::Machine)[kSharedFilesKey]["C:\\zero.dll"] = "dword:0";
    EXPECT_EQ(1, ReleaseSharedFileUse(PlatRoot::Machine, "C:\\zero.dll"));
    EXPECT_EQ("", Count("C:\\zero.dll"));

    fake::Registry(PlatRoot::Machine)[kSharedFilesKey]["C:\\full.dll"] = "dword:4294967295";
    EXPECT_EQ(4294967295u, AddSharedFileUse(PlatRoot::Machine, "C:\\full.dll", 1));
    EXPECT_EQ(0, ReleaseSharedFileUse(PlatRoot::Machine, "C:\\full.dll"));
    EXPECT_EQ("dword:4294967295", Count("C:\\full.dll"));

    fake::Reset();
    fake::FailKeyCreation(kSharedFilesKey);
    EXPECT_EQ(0u, AddSharedFileUse(PlatRoot::Machine, kDll, 0));
    EXPECT_EQ(0, ReleaseSharedFileUse(PlatRoot::Machine, kDll));
}

}  // namespace

// The engine's side: a shared row is counted and logged as SharedFile, also
// when an update mode skips the copy; an earlier installation of the same
// product counted it already; an earlier owned copy is counted now.
#include "EngineFixture.h"

namespace enginetest {
namespace {

const char kShared[] = "C:\\Common\\shared.dll";

class SharedRows : public EngineTest
{
protected:
    // One installation of a product with one shared row (if-newer); returns its
    // log lines, oldest first.
    std::vector<std::string> InstallShared(const char* product, const std::vector<std::string>& earlier = {})
    {
        CProjectRecord record;
        CInstallEngine engine(record);
        record.m_product = product;
        record.m_version = "1";
        engine.m_destDir = "C:\\App";
        record.m_files.Add("01C:\\Common\\shared.dll");
        engine.m_sharedRows = "1";
        for (const std::string& line : earlier)
            engine.m_earlierLog.Add(line.c_str());
        Attach(record, CompressedBody("the library"));
        mkdir("C:/App", 0777);      // where the log goes
        engine.RunInstallation(nullptr, nullptr, 0);
        EXPECT_EQ(0, engine.m_journal.GetFailureCount());
        return Lines(engine.m_journal.GetLines());
    }
};


TEST_F(SharedRows, CountedAndLoggedAlsoWhenTheCopyIsSkipped)
{
    const std::vector<std::string> expected = {"CreateFolder C:\\App", "SharedFile C:\\Common\\shared.dll",
                                               "Application A 1"};
    std::vector<std::string> a = InstallShared("A");
    EXPECT_EQ(expected, a);
    EXPECT_EQ("the library", ReadFile("C:/Common/shared.dll"));
    EXPECT_EQ("dword:1", fake::Registry(PlatRoot::Machine)[kSharedFilesKey][kShared]);
    // B finds A's copy, of the same stamp: not newer, skipped, and counted.
    std::vector<std::string> b = InstallShared("B");
    EXPECT_EQ("SharedFile C:\\Common\\shared.dll", b[1]);
    EXPECT_EQ("dword:2", fake::Registry(PlatRoot::Machine)[kSharedFilesKey][kShared]);
    // A again: its earlier log counted it already.
    InstallShared("A", {"Application A 1", "SharedFile C:\\Common\\shared.dll", "CreateFolder C:\\App"});
    EXPECT_EQ("dword:2", fake::Registry(PlatRoot::Machine)[kSharedFilesKey][kShared]);
}

TEST_F(SharedRows, AFileThereBeforeCountsForItsOwnerToo)
{
    ASSERT_EQ(0, mkdir("C:/Common", 0777));
    WriteFile("C:/Common/shared.dll", "another product's copy");
    InstallShared("A");
    EXPECT_EQ("dword:2", fake::Registry(PlatRoot::Machine)[kSharedFilesKey][kShared]);
}

// An earlier version owned the file (a CopyFile line); this one shares it:
// the union does not keep the line that would delete it whatever its count,
// and the earlier copy, being ours, counts once.
TEST_F(SharedRows, AnEarlierOwnedCopyIsCountedNow)
{
    ASSERT_EQ(0, mkdir("C:/Common", 0777));
    WriteFile("C:/Common/shared.dll", "our version 1");
    const std::vector<std::string> lines =
        InstallShared("A", {"Application A 0", "CopyFile C:\\Common\\shared.dll", "CreateFolder C:\\App"});
    EXPECT_EQ((std::vector<std::string>{"CreateFolder C:\\App", "SharedFile C:\\Common\\shared.dll", "Application A 1"}),
              lines);
    EXPECT_EQ("dword:1", fake::Registry(PlatRoot::Machine)[kSharedFilesKey][kShared]);
}

}  // namespace
}  // namespace enginetest
