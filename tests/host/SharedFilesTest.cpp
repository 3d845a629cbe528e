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
    const fake::Key& key = fake::Registry()[kSharedFilesKey];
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
        EXPECT_EQ(1u, AddSharedFileUse(kDll, 0));           // A writes it
        EXPECT_EQ(2u, AddSharedFileUse(kDll, 1));           // B finds A's
        EXPECT_EQ("dword:2", Count());
        EXPECT_EQ(0, ReleaseSharedFileUse(kDll)) << firstOut;
        EXPECT_EQ("dword:1", Count());
        EXPECT_EQ(1, ReleaseSharedFileUse(kDll)) << firstOut;
        EXPECT_EQ("", Count());
        // A second removal of the same product finds no count: the file stays.
        EXPECT_EQ(0, ReleaseSharedFileUse(kDll));
    }
}

// What others left there: a file with no count, a count of another type, a
// count of 0, a count at its end; and a key that cannot be written.
TEST_F(SharedFilesTest, CountsOthersLeft)
{
    // A file there before with no count belongs to someone too.
    EXPECT_EQ(2u, AddSharedFileUse(kDll, 1));
    EXPECT_EQ(0, ReleaseSharedFileUse(kDll));
    EXPECT_EQ("dword:1", Count());

    fake::Registry()[kSharedFilesKey]["C:\\text.dll"] = "3";
    EXPECT_EQ(0, ReleaseSharedFileUse("C:\\text.dll"));
    EXPECT_EQ("3", Count("C:\\text.dll"));
    EXPECT_EQ(1u, AddSharedFileUse("C:\\text.dll", 0));
    EXPECT_EQ("dword:1", Count("C:\\text.dll"));

    fake::Registry()[kSharedFilesKey]["C:\\zero.dll"] = "dword:0";
    EXPECT_EQ(1, ReleaseSharedFileUse("C:\\zero.dll"));
    EXPECT_EQ("", Count("C:\\zero.dll"));

    fake::Registry()[kSharedFilesKey]["C:\\full.dll"] = "dword:4294967295";
    EXPECT_EQ(4294967295u, AddSharedFileUse("C:\\full.dll", 1));
    EXPECT_EQ(0, ReleaseSharedFileUse("C:\\full.dll"));
    EXPECT_EQ("dword:4294967295", Count("C:\\full.dll"));

    fake::Reset();
    fake::FailKeyCreation(kSharedFilesKey);
    EXPECT_EQ(0u, AddSharedFileUse(kDll, 0));
    EXPECT_EQ(0, ReleaseSharedFileUse(kDll));
}

}  // namespace
