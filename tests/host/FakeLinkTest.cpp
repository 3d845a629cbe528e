// The fake platform's links: marked paths and real symbolic links on the way
// of a path, as PlatResolvesToItself reports them to the engine's tests.
#include <gtest/gtest.h>

#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "platform/Platform.h"
#include "platform/fake/FakePlatform.h"
#include "tests/common/FileBytes.h"

namespace {

// Builds a scratch tree holding a real symbolic link, marks a further path in the fake platform,
// and checks that PlatResolvesToItself answers 0 on or below either kind and 1 elsewhere.
TEST(FakeLinkTest, MarkedPathsAndSymbolicLinksResolveElsewhere)
{
    char pattern[] = "/tmp/fake-link-XXXXXX";
    ASSERT_NE(nullptr, mkdtemp(pattern));
    const std::string dir = pattern;
    ASSERT_EQ(0, mkdir((dir + "/outside").c_str(), 0755));
    ASSERT_EQ(0, mkdir((dir + "/dest").c_str(), 0755));
    testfile::WriteFileBytes(dir + "/outside/victim.txt", "not ours");
    testfile::WriteFileBytes(dir + "/dest/own.txt", "ours");
    // The relative target is resolved from dest, where the link lies, so it reaches the sibling
    // outside.
    ASSERT_EQ(0, symlink("../outside", (dir + "/dest/sub").c_str()));
    fake::Reset();
    fake::MarkLink(dir + "\\dest\\Marked");

    // A missing file still counts as itself. Marks match whole path components in either letter
    // case: MARKED\a.txt gives 0, marked.txt and mark give 1.
    struct Case { std::string path; int itself; } cases[] = {
        {dir + "\\dest\\own.txt", 1},
        {dir + "\\dest\\missing.txt", 1},
        {dir + "\\dest\\sub", 0},
        {dir + "\\dest\\sub\\victim.txt", 0},
        {dir + "\\dest\\marked", 0},
        {dir + "\\dest\\MARKED\\a.txt", 0},
        {dir + "\\dest\\marked.txt", 1},
        {dir + "\\dest\\mark", 1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.itself, PlatResolvesToItself(c.path.c_str())) << c.path;
    fake::Reset();
    EXPECT_EQ(1, PlatResolvesToItself((dir + "\\dest\\marked").c_str()));

    // unlink removes the link, not its target; rmdir needs empty directories, so contents go
    // first.
    unlink((dir + "/dest/sub").c_str());
    unlink((dir + "/dest/own.txt").c_str());
    unlink((dir + "/outside/victim.txt").c_str());
    rmdir((dir + "/dest").c_str());
    rmdir((dir + "/outside").c_str());
    rmdir(dir.c_str());
}

}  // namespace
